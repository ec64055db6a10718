#include "entry/entraren.h"

#include <array>
#include <memory>

#include "entry/elemento.h"
#include "registros/renta14.h"
#include "entry/secciones.h"
#include "families/declaran.h"
#include "families/renta.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/calculo.h"
#include "kit/fields.h"
#include "kit/locks.h"
#include "kit/windows.h"

namespace qdx {

namespace {

// Rows 8 to 20 of the section menu: the left half at column 1, the right
// half at column 38.  A row is marked when its counters add up to more
// than 0.  I1 is left out of the counters here: its counter 27 is also
// raised by the pension contributions of work income, so I1 is decided by
// the base-reduction elements alone (see marcaI1).
constexpr std::array<MarcaSeccion, 26> kMarcas = {{
    {8, 1, "A ", {1}},        {9, 1, "B1", {3}},        {10, 1, "B2", {13}},
    {11, 1, "C ", {2, 35}},   {12, 1, "E1", {4}},       {13, 1, "E2", {5}},
    {14, 1, "E4", {7}},       {15, 1, "E5", {8}},       {16, 1, "E6", {9}},
    {17, 1, "F1", {14}},      {18, 1, "F2", {15}},      {19, 1, "F3", {16}},
    {20, 1, "F4", {17}},
    {8, 38, "G1", {19}},      {9, 38, "G2", {18, 12}},  {10, 38, "G3", {20, 21, 22, 25, 36}},
    {11, 38, "G4", {23, 24, 37}}, {12, 38, "G5", {26}}, {13, 38, "I1", {27}},
    {14, 38, "I2", {28}},     {15, 38, "I3", {29}},     {16, 38, "M4", {30}},
    {17, 38, "M5", {31}},     {18, 38, "OD", {32}},     {19, 38, "DC", {33}},
    {20, 38, "DA", {34}},
}};

constexpr int kContadorI1 = 27;
constexpr std::string_view kApartadoI1 = "J1";

// I1 holds data when the base-reduction elements alone raise counter 27.
bool marcaI1(Qdx& q, const Declaracion& familia) {
    CalcContext c;
    acumulaRenta(q, c, familia, kApartadoI1);
    return c.A_APARTADO[kContadorI1] > 0;
}

// The element prompt shared by F_ELEMENTO and F_ELEMIMPO.
void preguntaElemento(Qdx& q, ContextoElemento& e, bool importa) {
    Console& c = q.con;
    Screen& s = c.screen;
    WorkArea& r = q.db.area(kAreaRenta14);
    const std::size_t ventanas = q.A_VENTANA.size();
    std::string mensaje;
    const std::string pregunta = importa
        ? cp("¿ ELEMENTO ?      (.) Buscar /(-) Salir /(+) Alta/(Insert) ")
        : cp("¿ ELEMENTO ?      (.) Buscar /(-) Salir /(+) Alta ");
    const std::array<int, 4> teclas = {'+', '-', '.', key::Ins};
    const std::size_t nTeclas = importa ? 4 : 3;
    for (;;) {
        for (std::size_t i = 0; i < nTeclas; ++i) bindKey(q, teclas[i], F_SETMENU);
        aviso(q);
        limpiaMensaje(q);
        s.write(23, 4, pregunta + mensaje);
        e.MELEMENTO = 0;
        {
            Confirmacion sinConfirmar(q);
            F_GET(q, 23, 17, e.MELEMENTO, "999", {}, [&e](Qdx&) {
                return e.MELEMENTO > Num(0) && e.MELEMENTO < Num(kElementoAlta);
            });
            c.entry.read();
        }
        for (std::size_t i = 0; i < nTeclas; ++i) unbindKey(q, teclas[i]);
        // The element list of the last answer, if it was opened.
        cierraHasta(q, ventanas);
        mensaje.clear();

        const long n = e.MELEMENTO.toLong();
        if (n == kElementoSalir) return;
        if (n == kElementoBuscar) {
            mensaje = LOCAELEM(q, e);
            continue;
        }
        if (n == kElementoAlta || n == kElementoImporta) {
            e.MREGISELE = 0;
            return;
        }
        std::uint32_t encontrado = 0;
        if (e.MREGIS != 0) {
            recorreGrupo(r, e.MAMBITO, [&](WorkArea& w) {
                if (w.getN("ELEMENTO") == Num(n)) encontrado = w.numeroRegistro();
                return encontrado == 0;
            });
        }
        if (encontrado != 0) {
            e.MREGISELE = encontrado;
            r.go(encontrado);
            return;
        }
        mensaje = cp("¡ NO EXISTE !");
    }
}

}  // namespace

std::span<const MarcaSeccion> marcasSecciones() { return kMarcas; }

void iniciaDeclarante(ContextoElemento& e) {
    e.MELEMENTO = 0;
    e.MNUEVOELE = 0;
    e.MREGISELE = 0;
    e.MLISTAELE = 0;
    e.MGUARDA = "-";
    e.MCLAVE = "  ";
    e.MTEXTO.assign(kLargoTexto, ' ');
    e.MVALOR = 0;
    e.MVALORANT = 0;
}

void activaRenta(Qdx& q) {
    const int anterior = q.db.current;
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    if (!l.eof() && prefixEquals(l.getC("ELEDECLAR"), "0")) {
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        l.replace("ELEDECLAR", " ");
        l.unlock();
    }
    q.db.current = anterior;
}

void marcaRentaInacabada(Qdx& q, std::string_view declar) {
    const int anterior = q.db.current;
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    if (!l.eof()) {
        RECLOCK(q.db, q.con.keyboard, kEsperaSinLimite);
        l.replace("ELEDECLAR", " ");
        l.unlock();
        const int digito = declar.empty() ? 0 : declar[0] - '0';
        // Back on the declarant's record, as the declarant prompt left it.
        const Num familia = l.getN("RENTANUM");
        for (; !l.eof() && l.getN("RENTANUM") == familia; l.skip())
            if (l.getN("DECLANUM") == Num(digito)) break;
        if (l.eof() || l.getN("RENTANUM") != familia) l.go(q.familia.MREGISLIS);
    }
    q.db.current = anterior;
}

bool F_MOSTRARE(Qdx& q) {
    const int anterior = q.db.current;
    const Declaracion familia = Declaracion::conjunta(q);
    // The marks' own accumulation, held apart from the stack (its arrays are
    // large) and gone with the marks.
    auto calculo = std::make_unique<CalcContext>();
    CalcContext& c = *calculo;
    acumulaRenta(q, c, familia);
    const bool i1 = marcaI1(q, familia);

    Screen& s = q.con.screen;
    for (const MarcaSeccion& m : kMarcas) {
        bool marca;
        if (m.seccion == "I1") {
            marca = i1;
        } else {
            int suma = 0;
            for (int k : m.contadores) {
                if (k == 0) break;
                suma += c.A_APARTADO[k];
            }
            marca = suma > 0;
        }
        if (marca) s.write(m.fila, m.columna, "->");
    }
    q.db.area(kAreaRenta14).orden(kOrdenSeccion);
    q.db.current = anterior;
    return true;
}

std::string LOCAELEM(Qdx& q, ContextoElemento& e) {
    if (e.MREGIS == 0) return cp("¡ NO TIENE ! ");
    Console& c = q.con;
    Screen& s = c.screen;
    for (int k : {int('+'), int('-'), int('.'), int(key::Ins)}) unbindKey(q, k);
    WorkArea& r = q.db.area(kAreaRenta14);

    // The group's elements: number and first 60 positions of the text.
    std::vector<std::pair<Num, std::string>> lineas;
    recorreGrupo(r, e.MAMBITO, [&](WorkArea& w) {
        lineas.emplace_back(w.getN("ELEMENTO"), substr1(w.getC("TEXTO"), 1, 60));
        return true;
    });

    F_ABRECUAD(q, 11, 13, 22, 79, " LOCALIZACION DE ELEMENTOS ");
    s.write(14, 14, cp("Núm. Descripcion"));
    constexpr int kPrimera = 15, kPorPagina = 5;
    std::size_t i = 0;
    int fila = kPrimera;
    while (i < lineas.size()) {
        s.write(fila, 15, formatMask(lineas[i].first, "999"));
        s.write(fila, 19, padRight(lineas[i].second, 60));
        ++i;
        ++fila;
        // A page is full: go on only when more elements follow, so that no
        // empty page is ever offered.
        if (fila == kPrimera + kPorPagina && i < lineas.size()) {
            aviso(q);
            s.write(21, 17, cp("¿ CONTINUAR ? [ ]  [-] Salir"));
            std::string respuesta = " ";
            {
                Confirmacion sinConfirmar(q);
                F_GET(q, 21, 32, respuesta, "#", {},
                      [&respuesta](Qdx& k) { return respuestaMenu(k, respuesta, " -"); });
                c.entry.read();
            }
            if (respuesta == "-") break;
            fila = kPrimera;
        }
    }
    // Rows of a shorter last page that still show the page before.
    if (fila > kPrimera && fila < kPrimera + kPorPagina) s.clear(fila, 15, kPrimera + kPorPagina - 1, 78);
    s.clear(21, 14, 21, 78);
    return {};
}

void F_ELEMENTO(Qdx& q, ContextoElemento& e) { preguntaElemento(q, e, false); }
void F_ELEMIMPO(Qdx& q, ContextoElemento& e) { preguntaElemento(q, e, true); }

void ENTRAREN(Qdx& q, const RutinasPantalla& rutinas) {
    Console& c = q.con;
    Screen& s = c.screen;
    const int anterior = q.db.current;
    ContextoElemento e;
    std::string menuval;

    // 1. Entering the data activates the income-tax return.
    activaRenta(q);

    for (;;) {
        // 2. Section menu.
        s.restore(q.MPANTAMENU);
        lineaFamilia(q);
        F_PANTA(q, "0 ");
        aviso(q);
        std::string respuesta = "  ";
        s.write(23, 4, cp("¿ OPCION ?    [  ]  [. ] Marcar Datos /[- ] Salir"));
        bindKey(q, '.', F_MOSTRARE);
        bindKey(q, '-', F_SETMENU);
        {
            Confirmacion sinConfirmar(q);
            const std::string respuestas = respuestasMenuSecciones();
            F_GET(q, 23, 19, respuesta, "!!", {},
                  [&respuesta, respuestas](Qdx& k) { return respuestaMenu(k, respuesta, respuestas); });
            c.entry.read();
        }
        unbindKey(q, '.');
        unbindKey(q, '-');

        // 3. "-" leaves.
        if (respuesta.empty() || respuesta[0] == '-') break;
        const Seccion* sec = seccionPorMenu(respuesta);
        if (!sec) continue;
        auto rutina = rutinas.find(sec->rutina);
        if (rutina == rutinas.end() || !rutina->second) {
            avisoTecla(q, cp("¡ APARTADO NO DISPONIBLE EN ESTA VERSION ! Pulse una tecla"));
            continue;
        }
        e.MPROCE = sec->rutina;
        e.MAPARTADO = sec->apartado;

        // 4. Declarants offered: no joint return for work income.
        menuval = q.familia.MMENUDECLA;
        if (e.MAPARTADO == "A " && !menuval.empty() && menuval[0] == '0') menuval.erase(0, 1);
        e.MDECLAR = " ";
        q.MMENSAJE = "/ [" + F_DECLA(menuval) + "] Declarantes";

        // 5. The section's screen.
        s.restore(q.MPANTAMENU);
        lineaFamilia(q);
        F_PANTA(q, e.MAPARTADO);
        e.MPANTAENTR = s.save(2, 0, 24, 79);

        for (;;) {
            // 6. Declarant prompt.
            Declarantes d;
            d.MMENUVAL = menuval;
            d.MPANTAENTR = e.MPANTAENTR;
            q.db.select(kAreaRenta14);
            F_DECLARAN(q, d, e.MAPARTADO);
            if (d.MDECLAR == "-") {
                q.MMENSAJE.clear();
                break;
            }
            e.MDECLAR = d.MDECLAR;

            // 7. The community's deduction lines over the "DA" screen.
            if (e.MAPARTADO == "DA") F_PANTACOM(q, e);

            // 8. The group and the per-declarant values.
            const int digito = e.MDECLAR[0] - '0';
            e.MAMBITO = claveGrupo(q.familia.numero(), digito, e.MAPARTADO);
            WorkArea& r = q.db.select(kAreaRenta14);
            r.orden(kOrdenSeccion);
            e.MREGIS = primerRegistroGrupo(r, e.MAMBITO);
            iniciaDeclarante(e);

            // 9. Summary pass.
            q.MPASA = " ";
            rutina->second(q, e);

            for (;;) {
                // 10. Element prompt.
                const bool importa = q.mem.MMEMIMPOR == "+" &&
                                     (e.MAPARTADO == "D1" || e.MAPARTADO == "D2" || e.MAPARTADO == "D4" ||
                                      e.MAPARTADO == "D5");
                if (importa) F_ELEMIMPO(q, e);
                else F_ELEMENTO(q, e);

                // 11. Leaving the declarant after a save: the return is
                // unfinished again.
                if (e.MELEMENTO == Num(kElementoSalir)) {
                    if (e.MGUARDA == "+") marcaRentaInacabada(q, e.MDECLAR);
                    break;
                }
                // 12. One element pass.
                s.restore(e.MPANTAENTR);
                q.MPASA = e.MREGISELE == 0 ? "-" : "+";
                rutina->second(q, e);
            }
        }
    }
    q.db.area(kAreaRenta14).orden(kOrdenSeccion);
    q.db.current = anterior;
}

}  // namespace qdx
