// RENTEXTO files for the tests of the screen texts: read whole, written
// from records, a working folder from before an update, whether the index
// walks the table as its keys say, and another station that has tables
// open meanwhile.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf.h"
#include "platform/text.h"
#include "platform/workarea.h"
#include "kit/areas.h"
#include "kit/textos.h"

namespace qdxtest {

inline std::filesystem::path textosEntregados() {
    return std::filesystem::path(QDX_BINARY_DIR) / "deliveries" / "RENTEXTO.DBF";
}

// Every record of a RENTEXTO file, deleted ones included, in record order.
// Read only: a look that never writes into the folder (a shared open gives
// a table its identity and replays the folder's log), so that a test that
// looks at what a kill left sees the next start find the same bytes.
inline std::vector<qdx::RegistroTexto> leeTextos(const std::filesystem::path& f) {
    auto t = qdx::DbfTable::open(f.string(), qdx::OpenMode::ReadOnly);
    std::vector<qdx::RegistroTexto> v;
    std::string rec;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        t->readRecord(r, rec);
        v.push_back({qdx::readChar(t->field("CLAVE"), rec), qdx::trimRight(qdx::readChar(t->field("TEXTO"), rec)),
                     rec[0] == '*'});
    }
    return v;
}

// A RENTEXTO file of the delivered layout holding these records.
inline void escribeTextos(const std::filesystem::path& f, const std::vector<qdx::RegistroTexto>& v) {
    std::vector<qdx::DbfField> campos = qdx::DbfTable::open(textosEntregados().string())->fields();
    qdx::DbfTable::create(f.string(), campos);
    auto t = qdx::DbfTable::open(f.string(), qdx::OpenMode::Exclusive);
    for (const qdx::RegistroTexto& r : v) {
        std::string rec = t->blankRecord();
        if (r.borrado) rec[0] = '*';
        qdx::writeChar(t->field("CLAVE"), rec, r.clave);
        qdx::writeChar(t->field("TEXTO"), rec, r.texto);
        t->appendRecord(rec);
    }
}

// The records of one key, in record order.
inline std::vector<qdx::RegistroTexto> bloque(const std::vector<qdx::RegistroTexto>& v, const std::string& clave) {
    std::vector<qdx::RegistroTexto> out;
    std::copy_if(v.begin(), v.end(), std::back_inserter(out), [&](const auto& r) { return r.clave == clave; });
    return out;
}

// The texts of an office that has worked with an earlier delivery: the
// blocks of `sinBloques` not there yet, block "0 " eight lines short, the
// family counter at 42, invoice concept 3 edited, text written in the lock
// records 12, 13 and 16.
inline std::vector<qdx::RegistroTexto> textosAntiguos(const std::vector<std::string>& sinBloques) {
    std::vector<qdx::RegistroTexto> v;
    int menu = 0;
    for (qdx::RegistroTexto r : leeTextos(textosEntregados())) {
        if (std::find(sinBloques.begin(), sinBloques.end(), r.clave) != sinBloques.end()) continue;
        if (r.clave == "0 " && ++menu > 10) continue;
        v.push_back(r);
    }
    v[0].texto = qdx::padRight(v[0].texto, 60) + " 42";
    v[2].texto = "IGUALA ANUAL DESPACHO         +-    120.00";
    for (int r : {12, 13, 16}) v[static_cast<size_t>(r - 1)].texto = "SEMAFORO " + std::to_string(r);
    return v;
}

// The index file walks the visible records in key order, equal keys in
// record-number order, and holds every one of them.
inline void indiceConcuerda(const std::filesystem::path& dir) {
    qdx::WorkAreas db;
    qdx::WorkArea& t = db.use(qdx::kAreaTexto, (dir / "RENTEXTO.DBF").string(), "TEXTO");
    std::vector<std::pair<std::string, std::uint32_t>> esperado;
    t.orden(0);
    for (t.goTop(); !t.eof(); t.skip()) esperado.emplace_back(t.getC("CLAVE"), t.numeroRegistro());
    std::stable_sort(esperado.begin(), esperado.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_TRUE(std::filesystem::exists(dir / "RENTEXTO.NDX"));
    t.setIndexes({{(dir / "RENTEXTO.NDX").string(), "CLAVE"}});
    t.orden(1);
    std::vector<std::pair<std::string, std::uint32_t>> recorrido;
    for (t.goTop(); !t.eof(); t.skip()) recorrido.emplace_back(t.getC("CLAVE"), t.numeroRegistro());
    EXPECT_EQ(recorrido, esperado);
    db.closeAll();
}

// Another station: a process that opens what `abre` opens in its own work
// areas and keeps it open until termina() or the end of this object.
class OtraEstacion {
public:
    explicit OtraEstacion(const std::function<void(qdx::WorkAreas&)>& abre) {
        int listo[2], fin[2];
        if (::pipe(listo) != 0 || ::pipe(fin) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(listo[0]);
            ::close(fin[1]);
            char c = 'y';
            try {
                qdx::WorkAreas db;
                abre(db);
                (void)!::write(listo[1], &c, 1);
                while (::read(fin[0], &c, 1) > 0) {
                }
                db.closeAll();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(listo[1]);
        ::close(fin[0]);
        fin_ = fin[1];
        char c = 0;
        abierta_ = ::read(listo[0], &c, 1) == 1 && c == 'y';
        ::close(listo[0]);
    }
    ~OtraEstacion() { termina(); }
    OtraEstacion(const OtraEstacion&) = delete;
    OtraEstacion& operator=(const OtraEstacion&) = delete;

    // The station has what it opens open.
    bool abierta() const { return abierta_; }
    // Closes everything in the station and waits for it to end; true when
    // it ended well.
    bool termina() {
        if (fin_ >= 0) {
            ::close(fin_);
            fin_ = -1;
            int st = 0;
            if (pid_ > 0 && ::waitpid(pid_, &st, 0) == pid_) bien_ = WIFEXITED(st) && WEXITSTATUS(st) == 0;
        }
        return bien_;
    }

private:
    pid_t pid_ = -1;
    int fin_ = -1;
    bool abierta_ = false;
    bool bien_ = false;
};

}  // namespace qdxtest
