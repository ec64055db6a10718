// The fixture tables written into LISTA14 and RENTA14 .DBF files made from
// the delivered layouts, in a scratch folder, with their indexes: the same
// families run through the table engine.
#pragma once

#include "calc/source.h"
#include "calc/tablas_dbf.h"
#include "platform/workarea.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace qdx::test {

// Appends the records of the tables in memory, deletion marks included,
// to LISTA14 in `l` and RENTA14 in `r`: record k of each table in memory
// becomes the table's record count before the copy + k.
inline void copiaTablas(const MemTables& m, WorkArea& l, WorkArea& r) {
    for (size_t i = 0; i < m.numLista(); ++i) {
        l.appendBlank();
        for (const auto& [campo, valor] : m.registroLista(i).campos) {
            const DbfField& f = l.field(std::string_view(campo));
            if (f.type == 'N')
                l.replace(campo, Num::val(valor));
            else if (f.type == 'D')
                l.replaceDateText(campo, valor);
            else
                l.replace(campo, valor);
        }
        if (m.listaBorrado(i)) l.del();
    }
    for (size_t i = 0; i < m.numRenta(); ++i) {
        const Elemento& e = m.registroRenta(i);
        r.appendBlank();
        r.replace("RENTANUM", Num(e.rentanum));
        r.replace("DECLANUM", Num(e.declanum));
        r.replace("APARTADO", e.apartado);
        r.replace("ELEMENTO", Num(e.elemento));
        r.replace("TEXTO", e.texto);
        for (int k = 1; k <= 45; ++k)
            if (!e.V(k).isZero()) r.replace(10 + k, e.V(k));
        if (m.rentaBorrado(i)) r.del();
    }
    l.unlock();
    r.unlock();
}

class TablasDbf {
public:
    explicit TablasDbf(const MemTables& m) {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("qdx_calc_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::filesystem::path deliv = std::filesystem::path(QDX_BINARY_DIR) / "deliveries";
        std::filesystem::copy_file(deliv / "LISTA14.RES", dir_ / "LISTA14.DBF");
        std::filesystem::copy_file(deliv / "RENTA14.RES", dir_ / "RENTA14.DBF");
        WorkArea& l = db_.use(5, (dir_ / "LISTA14.DBF").string(), "LISTA14");
        l.setIndexes({{(dir_ / "LISTA14.NDX").string(), "RENTANUM"}});
        WorkArea& r = db_.use(3, (dir_ / "RENTA14.DBF").string(), "RENTA14");
        r.setIndexes({{(dir_ / "RENTA14.NDX").string(), "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"}});
        copiaTablas(m, l, r);
        tablas_ = std::make_unique<DbfCalcTables>(l, r);
    }
    ~TablasDbf() {
        tablas_.reset();
        db_.closeAll();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TablasDbf(const TablasDbf&) = delete;
    TablasDbf& operator=(const TablasDbf&) = delete;

    CalcTables& tablas() { return *tablas_; }
    WorkArea& lista() { return db_.area(5); }
    WorkArea& renta() { return db_.area(3); }

private:
    std::filesystem::path dir_;
    WorkAreas db_;
    std::unique_ptr<DbfCalcTables> tablas_;
};

}  // namespace qdx::test
