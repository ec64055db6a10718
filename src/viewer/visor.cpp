/*
 * Shows a calculated income-tax return page by page, on screen or through an output run. ENTRAVIS
 * draws the menu and either takes the joint return or lets the user choose a declarant;
 * indiceYPaginas then calculates the return into v.calculo, marks the pages holding data and
 * prompts for page codes. Each answer goes to corridaVisor, which lists its pages with
 * paginasCorrida and calls each page's routine from the PaginasVisor table once per subpage. The
 * A_PAGINA flags in v.calculo are shared state: marcasPagina adds to them after calculaRenta, and
 * paginaConDatos reads them for the prompt and for "00" runs.
 */
#include "viewer/visor.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/cp850.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/calculo.h"
#include "kit/fields.h"
#include "kit/familia.h"
#include "kit/textos.h"
#include "kit/windows.h"
#include "families/declaran.h"
#include "families/lista14.h"
#include "registros/renta14.h"

namespace qdx {

// ---- Pages ---------------------------------------------------------------------

namespace {

constexpr std::string_view kTituloPantalla = " 1.5.- VISUALIZAR RENTA POR PANTALLA ";
// The page codes are two characters each, as in codigosPagina plus "L ". The second list adds
// "00", which nombreCorrida and paginasCorrida treat as every page.
constexpr PreguntaVisor kPreguntaRenta = {
    kTituloPantalla,
    " 1.5.- VISUALIZAR RENTA POR IMPRESORA ",
    "1 3 4 5 6 7 8 9 1011121314151617181920L ",
    "1 3 4 5 6 7 8 9 1011121314151617181920L 00",
};
constexpr std::string_view kFicheroVisor = "VISRENTA.TXT";
constexpr std::string_view kSeparador = "  ";

// Callers test for "L " first, so only numeric codes reach this function. rutinasPagina relies on
// "1 " giving 1.
int numeroPagina(std::string_view codigo) { return static_cast<int>(Num::val(codigo).toLong()); }

}  // namespace

// Built once: "1 ", then "3 " to "9 " padded with a space, then "10" to "20". Page 2 has no code.
const std::vector<std::string>& codigosPagina() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> c{"1 "};
        for (int n = 3; n <= 20; ++n) c.push_back(n < 10 ? std::to_string(n) + " " : std::to_string(n));
        return c;
    }();
    return v;
}

bool paginaConDatos(const CalcContext& c, std::string_view codigo) {
    if (codigo == "1 " || codigo == "L ") return true;
    const int n = numeroPagina(codigo);
    // Page n from 3 to 18 reads flag n-1. So the flag marcasPagina sets at 17 opens page 18, whose
    // routine VISURO17 draws the DC6 block.
    if (n >= 3 && n <= 18) return c.A_PAGINA[n - 1] != 0;
    if (n == 19) return c.A_PAGINA[18] != 0 || c.A_PAGINA[19] != 0;
    if (n == 20) return c.A_PAGINA[20] != 0;
    // Any other code, "00" included, has no data of its own.
    return false;
}

std::vector<std::string> rutinasPagina(std::string_view codigo) {
    if (codigo == "L ") return {"VISUROL1", "VISUROL2", "VISUROL3"};
    const int n = numeroPagina(codigo);
    if (n == 1) return {"VISURO1"};
    // For example, "13" gives VISURO12. Every code in codigosPagina gets exactly one routine, so
    // front() in paginasCorrida always has a value; an unknown code gives an empty list and so no
    // pages.
    if (n >= 3 && n <= 19) return {"VISURO" + std::to_string(n - 1)};
    if (n == 20) return {"VISURO20"};
    return {};
}

void marcasPagina(CalcContext& c) {
    // Flags are only set here, never cleared, so this runs after calculaRenta and adds to its
    // flags.
    if (c.A_LIQUI[LQ_DED_DC6].sign() > 0) c.A_PAGINA[17] = 1;
    if ((c.A_LIQUI[LQ_DED_AUT_89] + c.A_LIQUI[LQ_DED_AUTONOMICAS]).sign() > 0) c.A_PAGINA[20] = 1;
}

// ---- One output run --------------------------------------------------------------

namespace {

std::string nombreCorrida(std::string_view codigo) {
    if (codigo == "00") return "TODAS LAS PAGINAS";
    if (codigo == "L ") return "LIQUIDACION RESUMIDA";
    return "PAGINA " + std::string(codigo);
}

// The pages of a run: the code its heading names and its routine.
std::vector<std::pair<std::string, std::string>> paginasCorrida(const CalcContext& c, std::string_view codigo) {
    std::vector<std::pair<std::string, std::string>> v;
    if (codigo == "L ") {
        for (int i = 1; i <= 3; ++i) v.emplace_back("L" + std::to_string(i), "VISUROL" + std::to_string(i));
    } else if (codigo == "00") {
        for (const std::string& p : codigosPagina())
            if (paginaConDatos(c, p)) v.emplace_back(p, rutinasPagina(p).front());
    } else if (auto r = rutinasPagina(codigo); !r.empty()) {
        v.emplace_back(std::string(codigo), r.front());
    }
    return v;
}

}  // namespace

// Returns false only when abreCorrida fails. A cut view or a failed write still returns true.
bool corridaVisor(Visor& v, const PaginasVisor& paginas, std::string_view codigo) {
    const std::string nombre = nombreCorrida(codigo);
    std::optional<CorridaSalida> corrida;
    if (!abreCorrida(v, nombre, kFicheroVisor, corrida)) return false;

    bool primera = true;
    for (const auto& [pagina, rutina] : paginasCorrida(v.calculo, codigo)) {
        // Pages after the first are separated only in an output run.
        if (!primera && corrida) corrida->separa();
        primera = false;
        if (corrida)
            F_VISU(v.salida, 0, 1, 1, v.MNOMBREVIS + std::string(kSeparador) + "PAGINA " + pagina);
        else
            v.salida.MLIN = 2;
        // A routine missing from the table still gets terminaPlantilla, which leaves the page
        // empty.
        const RutinaPagina* r = paginas.busca(rutina);
        v.MPAGCOMP = 1;
        // MPAGCOMP is reset to 1 for each page and re-read on each pass, so a larger value set
        // during a call yields more passes. Each extra subpage gets a heading ending in "/2", "/3"
        // and so on.
        for (v.MPAGACTU = 1; v.MPAGACTU <= v.MPAGCOMP; ++v.MPAGACTU) {
            if (r) (*r)(v);
            v.salida.terminaPlantilla();
            if (v.cortado()) break;
            if (corrida && v.MPAGACTU < v.MPAGCOMP) {
                corrida->separa();
                F_VISU(v.salida, 0, 1, 1,
                       v.MNOMBREVIS + std::string(kSeparador) + nombre + "/" + std::to_string(v.MPAGACTU + 1));
            }
        }
        // A cut view stops the rest of the run as well as the current page.
        if (v.cortado()) break;
    }
    // A failed close is only reported, and the run still counts as done.
    if (corrida && !corrida->cierra())
        avisoTecla(v.q, cp("¡ ERROR AL ESCRIBIR LA SALIDA DE IMPRESION ! Pulse una tecla"));
    return true;
}

// ---- The operation ----------------------------------------------------------------

namespace {

// Class and print state of the return whose record is current, on a row.
void claseEstado(Qdx& q, WorkArea& l, int fila, bool solicitud) {
    Screen& s = q.con.screen;
    const std::string tipo = l.getC("TIPDECLAR");
    // ORDINARIA is padded to the width of SIMPLIFICADA, and IMPRESA to that of PENDIENTE, so
    // either text overwrites the other on the row.
    if (tipo == "O") s.write(fila, 47, "ORDINARIA   ");
    else if (tipo == "S") s.write(fila, 47, "SIMPLIFICADA");
    else if (tipo == "C" && solicitud) s.write(fila, 47, "SOLICITUD 104");
    s.write(fila, 62, l.getC("RENIMPRES").starts_with("+") ? "IMPRESA  " : "PENDIENTE");
}

// Index, calculation and the page prompt of one return, until "-".
void indiceYPaginas(Visor& v, const PaginasVisor& paginas, const Declaracion& d) {
    Qdx& q = v.q;
    Screen& s = q.con.screen;
    limpiaMensaje(q);
    CursorTexto indice(q.db, v.MCLASE);
    // Writes at most 14 index lines, on rows 8 to 21.
    for (int fila = 8; !indice.agotado() && fila <= 21; ++fila) s.write(fila, 1, indice.siguiente());
    s.write(23, 4, "CALCULANDO . . .");

    CalcContext& c = v.calculo;
    // marcasPagina must follow calculaRenta, because its flags go on top of the calculated ones.
    calculaRenta(q, c, d, "SI");
    marcasPagina(c);
    // Flags 1 to 10 put an arrow at column 1 of rows 11 to 20, and flags 11 to 18 at column 38 of
    // their own row. Flag 19 shares row 18 and flag 20 uses row 19, as page 19 reads flags 18 and
    // 19 and page 20 reads flag 20 in paginaConDatos.
    for (int n = 1; n <= 20; ++n) {
        if (c.A_PAGINA[n] == 0) continue;
        if (n <= 10) s.write(n + 10, 1, "->");
        else if (n <= 18) s.write(n, 38, "->");
        else s.write(n == 19 ? 18 : 19, 38, "->");
    }
    s.write(20, 38, "->");
    // The screen is saved only after the arrows are drawn, so the saved copy includes them.
    v.MPANTALLA = s.save(2, 0, 24, Screen::Cols - 1);

    // The prompt gets paginaConDatos as its test and sends each answer to corridaVisor.
    preguntaYCorridas(
        v, kPreguntaRenta, [&c](std::string_view pagina) { return paginaConDatos(c, pagina); },
        [&](std::string_view respuesta) { corridaVisor(v, paginas, respuesta); });
}

}  // namespace

void ENTRAVIS(Qdx& q, const PaginasVisor& paginas) {
    // Held apart from the stack: the calculation's arrays are large.
    auto visor = std::make_unique<Visor>(q);
    Visor& v = *visor;
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, kTituloPantalla);
    lineaFamilia(q);
    s.write(23, 4, "CALCULANDO . . .");
    s.write(5, 47, "CLASE          IMPRESION");
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // A leading "0" is dropped, so "012" becomes "12".
    v.MMENUVAL = q.familia.MMENUDECLA.starts_with("0") ? q.familia.MMENUDECLA.substr(1) : q.familia.MMENUDECLA;
    const std::string familia = strNum(static_cast<long long>(q.familia.MNUMERO.toLong()), 3);

    // A joint return skips the declarant choice. MDECLAR "0" makes VISURO15 read the family's own
    // list record.
    if (l.getC("ELEDECLAR") == "C") {
        s.write(1, 4, "Declarante : ");
        s.write(1, 20, "/0.- CONJUNTA : " + q.familia.MNOMBRE);
        v.MNOMBREVIS = "RENTA : " + familia + "/ 0.- CONJUNTA : " + q.familia.MNOMBRE;
        v.MDECLAR = "0";
        v.MMENUVIS = q.familia.MMENUDECLA;
        claseEstado(q, l, 7, true);
        indiceYPaginas(v, paginas, Declaracion::conjunta(q));
        // The list area is selected again before returning, so the caller finds it current.
        q.db.select(kAreaLista);
        return;
    }

    s.write(5, 6, "DECLARANTE");
    listaDeclarantes(q, l, v.MMENUVAL, 7, [&](int fila, char) { claseEstado(q, l, fila, false); });
    preguntaDeclarantes(q, v.MMENUVAL, [&](const Declarantes& d) {
        // The output mode goes back to the screen for each declarant chosen.
        v.salida.MODOSALIDA = std::string(modo::Pantalla);
        const char digito = d.MDECLAR[0];
        v.MMENUVIS = d.MDECLAR;
        v.MDECLAR = d.MDECLAR;
        WorkArea& m = q.db.select(kAreaLista);
        v.MNOMBREVIS = "RENTA : " + familia + "/ " + d.MDECLAR + ".- " + d.MPERCE + " " + m.getC("DECLANOM");
        s.clear(5, 1, 7, 78);
        s.write(5, 47, "CLASE          IMPRESION");
        claseEstado(q, m, 7, true);
        indiceYPaginas(v, paginas, Declaracion::individual(digito));
    });
    q.db.select(kAreaLista);
}

}  // namespace qdx
