// Families for the benchmarks that run whole returns: a typical element
// mix written into tables in memory, and those tables laid out as LISTA14
// and RENTA14 .DBF files open in the work areas of a run's context.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench_util.h"
#include "calc/source.h"
#include "calc/tablas_dbf.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/context.h"
#include "kit/settings.h"
#include "platform/console.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "platform/workarea.h"

namespace qdx::bench {

// Sections and amounts of a typical element mix.
struct Plantilla {
    const char* apartado;
    int campo;
    const char* valor;
    char col31 = ' ';
};
inline const Plantilla kMezcla[] = {
    {"A ", 4, "18000.00"}, {"A ", 2, "2500.00"}, {"C1", 8, "350.25"}, {"C2", 8, "120.10"},
    {"B ", 1, "830.40"},   {"F2", 24, "400.00"}, {"F3", 13, "1200.00", '1'}, {"J1", 1, "900.00"},
    {"OD", 6, "4500.00"},  {"DA", 1, "150.00"},  {"DC", 3, "100.00"},  {"M4", 3, "50.00"},
    {"D1", 30, "6000.00"}, {"E4", 1, "80.00"},   {"F4", 2, "300.00"},
};

// Writes one family and returns the record number of its family record.
inline long llenaFamilia(MemTables& t, int num, int declarantes, int porDeclarante, bool comunes) {
    long fam = t.addLista(num, 0);
    t.listaRec(fam).setNum("COMUNIDAD", 1 + num % 17).set("CONYUCLA", declarantes > 1 ? "+" : " ");
    t.listaRec(fam).setDate("DECLANAC", 1960 + num % 30, 1, 1).setNum("BASEESP", 500).setNum("RETENCION", 3000);
    t.listaRec(fam).set("HIJO1CLA", declarantes > 2 ? "+" : " ").set("HIJO1FAM", "0").set("HIJO1CON", "0");
    t.listaRec(fam).setDate("HIJO1NAC", 1995, 3, 3);
    for (int d = 1; d <= declarantes; ++d) {
        long r = t.addLista(num, d);
        t.listaRec(r).setDate("DECLANAC", 1950 + (num + d) % 40, 6, 1).setNum("BASEGEN", 20000);
        t.listaRec(r).setNum("BASEESP", 300).setNum("RETENCION", 2500);
    }
    for (int d = comunes ? 0 : 1; d <= declarantes; ++d) {
        int cuantos = d == 0 ? 4 : porDeclarante;
        for (int i = 0; i < cuantos; ++i) {
            const Plantilla& p = kMezcla[static_cast<size_t>(i + d) % std::size(kMezcla)];
            if (d == 0 && std::string(p.apartado) == "A ") continue;
            std::string texto = "ELEMENTO";
            texto.resize(70, ' ');
            texto[30] = p.col31;
            Elemento& e = t.addElemento(num, d, p.apartado, texto);
            e.elemento = i + 1;
            e.set(p.campo, *Num::parse(p.valor));
            e.set(20, Num(i));
        }
    }
    return fam;
}

// LISTA14 and RENTA14 written as .DBF files in a scratch folder, records
// laid out directly and the indexes built once at the end, open in the
// work areas of a run's context as the program has them.
class TablasFamilias {
public:
    explicit TablasFamilias(const MemTables& m) {
        const auto deliv = entregas();
        std::filesystem::copy_file(deliv / "LISTA14.RES", carpeta_.path() / "LISTA14.DBF");
        std::filesystem::copy_file(deliv / "RENTA14.RES", carpeta_.path() / "RENTA14.DBF");
        WorkArea& l = q_.db.use(kAreaLista, (carpeta_.path() / "LISTA14.DBF").string(), "LISTA14");
        WorkArea& r = q_.db.use(kAreaRenta14, (carpeta_.path() / "RENTA14.DBF").string(), "RENTA14");
        escribeTablas(m, l.table(), r.table());
        l.setIndexes({{(carpeta_.path() / "LISTA14.NDX").string(), "RENTANUM"}});
        r.setIndexes({{(carpeta_.path() / "RENTA14.NDX").string(), "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"}});
        q_.db.select(kAreaLista);
        tablas_ = std::make_unique<DbfCalcTables>(l, r);
    }
    ~TablasFamilias() {
        tablas_.reset();
        q_.db.closeAll();
    }
    CalcTables& tablas() { return *tablas_; }
    // The run's context with the tables open.
    Qdx& q() { return q_; }

    // Return d of the family (0 the joint return) through the toolkit's
    // call, the family current as the family prompt leaves it.
    CalcContext& calcula(int num, long regFam, const std::string& menu, int d) {
        q_.familia.limpia();
        q_.familia.MNUMERO = num;
        q_.familia.MREGISLIS = static_cast<std::uint32_t>(regFam);
        q_.familia.MMENUDECLA = menu;
        calculaRenta(q_, calc_, d == 0 ? Declaracion::conjunta(q_) : Declaracion::individual(static_cast<char>('0' + d)),
                     "SI");
        return calc_;
    }

private:
    CarpetaTemporal carpeta_{"qdx_bench_calc_", false};
    HeadlessFrontend fe_;
    Console con_{fe_};
    Qdx q_{con_, initialSettings()};
    CalcContext calc_;
    std::unique_ptr<DbfCalcTables> tablas_;
};

}  // namespace qdx::bench
