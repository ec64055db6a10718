// Pieces the benchmarks share: a scratch folder of their own, the folder of
// the delivered files, and the RENTA14 table the entry screens work on.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "calc/source.h"
#include "registros/renta14.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "platform/dbf.h"

namespace qdx::bench {

// A folder under the system's temporary folder named after the benchmark
// and the process, made empty on construction and removed with everything
// in it on destruction.  When `entrar` is set it is the working folder
// meanwhile, so that tables opened by bare name land in it.
class CarpetaTemporal {
public:
    explicit CarpetaTemporal(std::string_view nombre, bool entrar = true)
        : dir_(std::filesystem::temp_directory_path() / (std::string(nombre) + std::to_string(::getpid()))),
          entrar_(entrar) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        if (entrar_) std::filesystem::current_path(dir_);
    }
    ~CarpetaTemporal() {
        std::error_code ec;
        if (entrar_) std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir_, ec);
    }
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    bool entrar_;
};

// The delivered files, built beside bench/ in the build folder.
inline std::filesystem::path entregas() { return std::filesystem::path(QDX_BINARY_DIR) / "deliveries"; }

// The delivered files copied into `carpeta`, the empty LISTA14 and RENTA14
// (delivered as .RES) laid as the working tables, as an installation
// starts.
inline void instalaEntregas(const std::filesystem::path& carpeta) {
    namespace fs = std::filesystem;
    for (const auto& f : fs::directory_iterator(entregas())) fs::copy_file(f.path(), carpeta / f.path().filename());
    fs::rename(carpeta / "LISTA14.RES", carpeta / "LISTA14.DBF");
    fs::rename(carpeta / "RENTA14.RES", carpeta / "RENTA14.DBF");
}

// Family `n` written straight into LISTA14 (area kAreaLista, open): its
// family record, left as MREGISLIS, and declarant 1.
inline void altaFamilia(Qdx& q, int n) {
    WorkArea& l = q.db.select(kAreaLista);
    l.appendBlank();
    l.replace({{"RENTANUM", n}, {"DECLANUM", 0}, {"PATIMPRES", "  "}});
    q.familia.MREGISLIS = l.numeroRegistro();
    l.appendBlank();
    l.replace({{"RENTANUM", n}, {"DECLANUM", 1}});
    l.unlock();
}

// An empty RENTA14 with the fields the entry screens read and write.
inline void creaRenta14(const std::string& fichero) {
    std::vector<DbfField> f = {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1}, {"APARTADO", 'C', 2},
                               {"ELEMENTO", 'N', 3}, {"CLAVE", 'C', 2},    {"TEXTO", 'C', 70},
                               {"VALOR", 'N', 14, 2}, {"VALORANT", 'N', 14, 2}, {"LIBRE1", 'C', 10},
                               {"LIBRE2", 'N', 14, 2}};
    for (int k = 1; k <= kMaxImportes; ++k) f.push_back({"VALOR" + std::to_string(k), 'N', 14, 2});
    DbfTable::create(fichero, f);
}

// The records of tables in memory appended straight to LISTA14 and
// RENTA14, without touching any index: the indexes are set (built) once
// afterwards.  The tables are left unlocked.
inline void escribeTablas(const MemTables& m, DbfTable& lt, DbfTable& rt) {
    for (size_t i = 0; i < m.numLista(); ++i) {
        std::string rec = lt.blankRecord();
        for (const auto& [campo, valor] : m.registroLista(i).campos) {
            const DbfField& f = lt.field(std::string_view(campo));
            if (f.type == 'N')
                (void)writeNumeric(f, rec, Num::val(valor));
            else if (f.type == 'D')
                writeDateText(f, rec, valor);
            else
                writeChar(f, rec, valor);
        }
        lt.appendRecord(rec);
    }
    for (size_t i = 0; i < m.numRenta(); ++i) {
        const Elemento& e = m.registroRenta(i);
        std::string rec = rt.blankRecord();
        (void)writeNumeric(rt.field("RENTANUM"), rec, Num(e.rentanum));
        (void)writeNumeric(rt.field("DECLANUM"), rec, Num(e.declanum));
        writeChar(rt.field("APARTADO"), rec, e.apartado);
        (void)writeNumeric(rt.field("ELEMENTO"), rec, Num(e.elemento));
        writeChar(rt.field("CLAVE"), rec, e.clave);
        writeChar(rt.field("TEXTO"), rec, e.texto);
        (void)writeNumeric(rt.field("VALOR"), rec, e.valorNum());
        (void)writeNumeric(rt.field("VALORANT"), rec, e.valorantNum());
        for (int k = 1; k <= kMaxImportes; ++k) (void)writeNumeric(rt.field(kPrimerImporte + k - 1), rec, e.V(k));
        rt.appendRecord(rec);
    }
    lt.unlockAll();
    rt.unlockAll();
}

}  // namespace qdx::bench
