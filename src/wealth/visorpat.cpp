/*
 * Shows a family member's recalculated wealth-tax return page by page, on the screen, on the
 * printer port or in a text file. ENTVISPA lists the family's members and, for the one chosen,
 * prepares the return in a heap-held VisorPatrimonio. indiceYPaginasPat recalculates it, marks the
 * pages that have data and hands each answer of the page prompt to corridaPatrimonio. That run
 * turns the answer into pages, opens the output, and for each page with data writes a heading and
 * calls the routine found by name in paginasVisorPatrimonio. The item pages set MTEXTO, MTOTAL and
 * MCABECERA on the view before LISTAVAR reads them, and every routine of a run shares salida.MLIN
 * and the corrida pointer.
 */
#include "wealth/visorpat.h"

#include <memory>
#include <optional>

#include "platform/cp850.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/fields.h"
#include "kit/textos.h"
#include "kit/windows.h"
#include "families/declaran.h"
#include "families/lista14.h"
#include "registros/clases.h"
#include "registros/texto.h"
#include "wealth/calcpat.h"
#include "wealth/declaracion714.h"
#include "wealth/entrapat.h"
#include "wealth/impripat.h"

namespace qdx {

namespace {

// Used both as the screen title of the page prompt and as the heading ENTVISPA centres on row 3.
constexpr std::string_view kTituloPantallaPat = " 1.6.- VISUALIZAR PATRIMONIO POR PANTALLA ";
// Two-character answers packed end to end. paginasRespuesta slices the first nine for "00": "9 ",
// "10", "2 " … "8 ". That leaves "1 " and "00" out of an all-pages run, since VISPA9 writes page 1
// anyway.
constexpr std::string_view kRespuestasImpresoraPat = "9 102 3 4 5 6 7 8 1 00";
// Handed to preguntaYCorridas by indiceYPaginasPat as the page prompt of this viewer.
constexpr PreguntaVisor kPreguntaPatrimonio = {
    kTituloPantallaPat,
    " 1.6.- VISUALIZAR PATRIMONIO POR IMPRESORA ",
    "1 2 3 4 5 6 7 8 9 10",
    kRespuestasImpresoraPat,
};
constexpr std::string_view kFicheroVispatri = "VISPATRI.TXT";
// The narrow and wide amount masks. mascaraImporte chooses between them against a ceiling, and the
// ceiling differs between totalPantalla and importeVispa.
constexpr std::string_view kMascaraPat = "99,999,999.99";
constexpr std::string_view kMascaraPatAncha = "999999,999.99";
// Only the main-home exemption on row 21 of the class A screen uses this shorter mask.
constexpr std::string_view kMascaraExencion = "999,999.99";
// Rows of items on one screen of a class, from row 8.
constexpr int kFilasClase = 10;
constexpr int kPrimeraFilaClase = 8;


// The screen's total: the wider mask above 9,999,999.99.
std::string totalPantalla(const Num& x) {
    static const Num kTope = Num::ratio(999999999, 100);
    return formatMask(x, mascaraImporte(x, kTope, kMascaraPat, kMascaraPatAncha));
}

// The printed column headings of the item pages, by stored class.
struct CabeceraClase {
    std::string_view claves;  // stored classes, two characters each
    std::string_view texto;
};
// One entry may serve several classes: "F1F5F6" gives the same heading to F1, F5 and F6.
constexpr CabeceraClase kCabeceras[] = {
    {"A ", "*C*T*REFERENCIA CATASTRAL* SITUACION DEL INMUEBLE              *    VALOR    *"},
    {"B ", "*C*REFERENCIA CATASTRAL* MUNICIPIO * PROVINCIA *Ha.REG.*Ha.SEC.*    VALOR    *"},
    {"C1", "*I.A.E. *DOMICILIO DE LA ACTIVIDAD * DESCRIPCION               *    VALOR    *"},
    {"C2", "*I.A.E. *C* REFERENCIA CATASTRAL   * SITUACION                 *    VALOR    *"},
    {"C3", "*I.A.E. *C* REFERENCIA CATASTRAL   * DESCRIPCION/SITUACION     *    VALOR    *"},
    {"D ", "*      ENTIDAD DE DEPOSITO                * NUMERO DE CUENTA   *    VALOR    *"},
    {"F1F5F6", "*      DESCRIPCION                            *  N.I.F.  *%PAR.*    VALOR    *"},
    {"G ", "*      ENTIDAD ASEGURADORA                                     *    VALOR    *"},
    {"H ", "*      DESCRIPCION                             *C* I.ANUALIDAD *    VALOR    *"},
    {"K ", "*C*REFERENCIA CATASTRAL* DESCRIPCION/SITUACION   * VALOR BIEN  *VALOR DERECHO*"},
};
constexpr std::string_view kCabeceraDescripcion =
    "*      DESCRIPCION                                             *    VALOR    *";

}  // namespace

// The key is padded to two characters, so "A" matches "A ". Each entry's keys are compared pair by
// pair, and the i + 1 bound stops an odd trailing character from being compared. Example: "F5"
// matches at i = 2 of "F1F5F6". Any class found in no entry gets the plain description heading.
std::string cabeceraClase(std::string_view clave) {
    const std::string c = padRight(clave, 2);
    for (const CabeceraClase& k : kCabeceras)
        for (std::size_t i = 0; i + 1 < k.claves.size(); i += 2)
            if (k.claves.substr(i, 2) == c) return std::string(k.texto);
    return std::string(kCabeceraDescripcion);
}

std::string importeVispa(const Num& valor) {
    // The ceiling is ten times that of totalPantalla, so a value such as 12,345,678.00 keeps the
    // narrow mask here but takes the wide one as a screen total.
    static const Num kTope = Num::ratio(9999999999LL, 100);
    return formatMask(valor, mascaraImporte(valor, kTope, kMascaraPat, kMascaraPatAncha));
}

// ---- Output ----------------------------------------------------------------------

namespace {

// The scale lines of the full quota go through the view's primitive.
class EscalaVisor : public SalidaEscala {
public:
    // Holds a reference to the view, so it is only built inside VISPA10's block while v lives.
    explicit EscalaVisor(VisorPatrimonio& v) : v_(v) {}
    void vispa(int salto, int lineas, int columna, const Num& valor) override {
        F_VISU(v_.salida, salto, lineas, columna, valor);
    }
    void vispa(int salto, int lineas, int columna, std::string_view texto) override {
        F_VISU(v_.salida, salto, lineas, columna, texto);
    }

private:
    VisorPatrimonio& v_;
};

// A template line that is not shown: the cursor passes it and the output
// goes one line down, where the program writes its own texts (on the
// screen over a cleared row, so that nothing of the screen before stays).
void lineaSinPlantilla(VisorPatrimonio& v) {
    // Moves the template cursor and the output row together, so MLIN keeps pointing at the row
    // just opened.
    v.salida.avanza(1);
    ++v.salida.MLIN;
    if (v.pantalla()) v.salida.escribe(v.salida.MLIN, 1, std::string(kAnchoLineaTexto, ' '));
}

// The heading of a printed page, or of its continuation on a new sheet.
std::string encabezado(const VisorPatrimonio& v) { return v.MNOMBREVIS + "  " + v.MMENSAJE; }

// On the printer port, a new sheet once the page has grown past `limite`
// lines: the heading and "Continuación" at its top.
bool continuaEnHoja(VisorPatrimonio& v, int limite) {
    // Only the printer port breaks sheets, and only while a run is open and MLIN has reached the
    // limit. The screen and the file return false here.
    if (!v.puerto() || !v.corrida || v.salida.MLIN < limite) return false;
    v.corrida->saltoPagina();
    F_VISU(v.salida, 0, 0, 1, encabezado(v));
    F_VISU(v.salida, 0, 1, 1, cp("Continuación"));
    return true;
}

// ---- Page 1 and page 9 ------------------------------------------------------------

std::string campo(WorkArea& l, std::string_view nombre) { return l.getC(nombre); }

// Page 1 reads every family field before the work area moves to the member's record, because campo
// reads the current record. Reordering these reads would take the family fields from the member's
// row.
void VISPA9(VisorPatrimonio& v) {
    Qdx& q = v.q;
    v.salida.plantilla("l ");
    // On the screen the page starts writing from row 4.
    if (v.pantalla()) v.salida.MLIN = 4;
    WorkArea& l = q.db.select(kAreaLista);

    // The family's record.
    l.go(v.d.familia.MREGISLIS);
    const std::string eledeclar = campo(l, "ELEDECLAR");
    const Date periodo = l.getD("PERIODO");
    const long dias = l.getN("DIAS").toLong();
    const std::string deleg = campo(l, "DELEG"), admin = campo(l, "ADMIN"), codigadm = campo(l, "CODIGADM");
    const std::string regimmat = campo(l, "REGIMMAT");
    const std::string declaext = campo(l, "DECLAEXT");
    const std::string represdni = campo(l, "REPRESDNI"), represnom = campo(l, "REPRESNOM");
    const std::string domicilio = campo(l, "CODIGVIA") + " " + left(campo(l, "NOMBRVIA"), 29) + " " +
                                  campo(l, "NUMERVIA") + " " + campo(l, "ESCALVIA") + " " + campo(l, "PISOVIA") +
                                  " " + campo(l, "PUERTVIA");
    const std::string poblacion = campo(l, "CODIGPOS") + "  " + campo(l, "MUNIC") + "  " + campo(l, "PROVI");
    // The member's record.
    l.go(v.d.registroMiembro);
    const std::string dni = campo(l, "DECLADNI"), nombre = campo(l, "DECLANOM"), dis = campo(l, "DECLADIS");
    const long ano = l.getN("DECLAANO").toLong();
    const long pais = l.getN("DECLAPAI").toLong();

    // 1: delegation and the kind of income-tax return.
    lineaSinPlantilla(v);
    F_VISU(v.salida, 0, 0, 1, "DELEGACION     : " + deleg);
    std::string clase = "PENDIENTE";
    if (eledeclar == "I") clase = "INDIVIDUAL";
    else if (eledeclar == "S") clase = "SEPARADA";
    else if (eledeclar == "C") clase = "CONJUNTA";
    F_VISU(v.salida, 0, 0, 40, "DECLARACION  :          - " + clase);
    // 2: administration and the tax period.
    lineaSinPlantilla(v);
    F_VISU(v.salida, 0, 0, 1, "ADMINISTRACION : " + admin);
    // The period's first day is its last day minus (DIAS − 1), an inclusive count. For example, a
    // last day of 31 December with 365 days gives 1 January of a non-leap year.
    F_VISU(v.salida, 0, 0, 40, "PERIODO DEL  : " + (periodo - (dias - 1)).text());
    F_VISU(v.salida, 0, 0, 64, "AL " + periodo.text());
    // 3: the administration's code and the marital regime of the couple.
    lineaSinPlantilla(v);
    F_VISU(v.salida, 0, 0, 1, "CODIGO         : " + codigadm);
    // The marital regime is written only when MDECLAR is at most 2; an unknown code shows a blank.
    if (v.d.MDECLAR <= 2) {
        std::string regimen = " ";
        if (regimmat == "S") regimen = "SEPARACION";
        else if (regimmat == "G") regimen = "GANANCIALES";
        else if (regimmat == "O") regimen = "OTROS";
        F_VISU(v.salida, 0, 0, 40, "REGIM.MATRIM.: " + regimen);
    }
    // 4: the member.
    lineaSinPlantilla(v);
    F_VISU(v.salida, 0, 0, 1, "DECLARANTE: " + dni + " " + nombre + " " + padLeft(std::to_string(ano), 4));
    F_VISU(v.salida, 0, 0, 65, "DISMIN.: " + dis);
    // 5, 6: the family's address.
    F_VISU(v.salida, 1, 1, 13, domicilio);
    lineaSinPlantilla(v);
    F_VISU(v.salida, 0, 0, 13, poblacion);
    F_VISU(v.salida, 0, 0, 65, "O.REAL : " + declaext);
    // 7: the country of a member who lives abroad ("1" is what the cover
    // screen stores today for the older "+").
    F_VISU(v.salida, 1, 1, 73, declaext == "+" || declaext == "1" ? padLeft(std::to_string(pais), 3) : std::string());
    // 8-10: the representative.
    const bool representante = !isBlank(represdni);
    // The three representative lines are written even when blank, so the lines after them are
    // reached the same way whether or not there is a representative.
    F_VISU(v.salida, 1, 1, 13, representante ? represdni + " " + represnom : std::string());
    F_VISU(v.salida, 1, 1, 13, representante ? domicilio : std::string());
    F_VISU(v.salida, 1, 1, 13, representante ? poblacion : std::string());
    // Ends after page 1 when the run was cut or the answer was page "1 " alone.
    if (v.corta() || v.MPAGINA == "1 ") return;

    // Page 9: the summary.
    const Patrimonio& p = v.d.pat;
    F_VISU(v.salida, 1, 1, 0, 0);
    // 0 in this list stands for cells 3 and 4 added together. Cells 5 and 13 come later among the
    // dwelling values, and cells 19 to 24 follow in the next group.
    for (int c : {1, 2, 0, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18})
        F_VISU(v.salida, 1, 1, 65, c == 0 ? p.A_LIQUIPAT[3] + p.A_LIQUIPAT[4] : p.A_LIQUIPAT[c]);
    if (v.corta()) return;
    for (const Num* x : {&p.A_LIQUIPAT[19], &p.A_LIQUIPAT[20], &p.A_LIQUIPAT[21], &p.A_LIQUIPAT[22], &p.MTOTBIE})
        F_VISU(v.salida, 1, 1, 65, *x);
    F_VISU(v.salida, 1, 1, 46, p.A_LIQUIPAT[23]);
    F_VISU(v.salida, 1, 1, 65, p.MBASIMP);
    F_VISU(v.salida, 1, 1, 46, p.MDEDGEN);
    F_VISU(v.salida, 1, 1, 65, p.MBASLIQ);
    F_VISU(v.salida, 1, 1, 0, 0);
    for (const Num* x : {&p.MSUMVIVHAB, &p.MSUMVIVEXE, &p.A_LIQUIPAT[5], &p.A_LIQUIPAT[24], &p.A_LIQUIPAT[13]})
        F_VISU(v.salida, 1, 1, 46, *x);
    F_VISU(v.salida, 1, 1, 65, p.MBIENEXTR);
    // The result is ignored: this call only gives the last pause of the page.
    v.corta();
}

// ---- Page 10 ---------------------------------------------------------------------

Num cuotaPagada(VisorPatrimonio& v) {
    // Moves the list area's current record to the member's record before reading CUOTAEFE.
    WorkArea& l = v.q.db.select(kAreaLista);
    l.go(v.d.registroMiembro);
    return l.getN("CUOTAEFE");
}

void VISPA10(VisorPatrimonio& v) {
    const Patrimonio& p = v.d.pat;
    v.salida.plantilla("l0");
    F_VISU(v.salida, 1, 1, 13, p.MBASLIQ);
    F_VISU(v.salida, 1, 1, 13, p.MBIENEXTR);
    F_VISU(v.salida, 1, 1, 13, p.MBASLIQ + p.MBIENEXTR);
    // The two scale lines, from a copy: the return shown stays as calculated.
    {
        Patrimonio escala = p;
        EscalaVisor salida(v);
        // F_CUOPATRI writes the scale lines through EscalaVisor and works on the copy, so p keeps
        // its calculated values.
        F_CUOPATRI(escala, 2, escala.MCATALAN, &salida);
    }
    F_VISU(v.salida, 1, 1, 65, p.MCUOINT);
    F_VISU(v.salida, 1, 1, 0, 0);
    for (const Num* x : {&p.MPATGENER, &p.MPATDIVIR, &p.MBASAHORRO, &p.MLIMIRP, &p.MCUOIRP, &p.MCUOAHORRO,
                         &p.MPARINT, &p.MSUMCUO, &p.MDEDEXC, &p.MDEDLIM})
        F_VISU(v.salida, 1, 1, 48, *x);
    F_VISU(v.salida, 1, 1, 65, p.MCUOEFE);
    if (v.corta()) return;
    if (v.pantalla()) {
        // The quota after the limit again at the top of the next screen.
        ++v.salida.MLIN;
        // After the screen break, the current template line is written again, padded over the old
        // row, and the quota after the limit is written back at column 65.
        v.salida.escribe(v.salida.MLIN, 1, padRight(v.salida.avanza(0), kAnchoLineaTexto));
        F_VISU(v.salida, 0, 0, 65, p.MCUOEFE);
    }
    F_VISU(v.salida, 1, 1, 0, 0);
    F_VISU(v.salida, 1, 1, 43, p.MTIPMED.str(5, 2));
    F_VISU(v.salida, 1, 1, 48, p.MCUOEXT);
    F_VISU(v.salida, 1, 1, 48, p.MPOREXT);
    F_VISU(v.salida, 1, 1, 65, p.MDEDEXT);
    F_VISU(v.salida, 1, 1, 0, 0);
    F_VISU(v.salida, 1, 1, 48, p.MBASCEU);
    F_VISU(v.salida, 1, 1, 48, p.MPORCEU);
    F_VISU(v.salida, 1, 1, 65, p.MDEDCEU);
    F_VISU(v.salida, 1, 1, 65, p.MCUOMIN);
    F_VISU(v.salida, 1, 1, 0, 0);
    F_VISU(v.salida, 1, 1, 65, p.MCUOBONIF);
    F_VISU(v.salida, 1, 1, 65, p.MCUOING);
    const Num pagada = cuotaPagada(v);
    // Paid and remaining quota are shown only when a positive CUOTAEFE was entered.
    if (pagada.sign() > 0) {
        F_VISU(v.salida, 1, 1, 48, pagada);
        F_VISU(v.salida, 1, 1, 65, positivo(p.MCUOING - pagada));
    } else {
        // Two empty steps stand in for the two lines above, so the lines that follow keep their
        // places.
        F_VISU(v.salida, 1, 1, 0, 0);
        F_VISU(v.salida, 1, 1, 0, 0);
    }
    v.corta();
}

// ---- Item pages ------------------------------------------------------------------

// One item's line at the columns of the class's entry grid, then its value.
void lineaBien(VisorPatrimonio& v, int fila, const BienPatrimonio& b) {
    // A class with no layout writes nothing, not even its value.
    const Disposicion* disp = disposicionClase(v.MTEXTO);
    if (!disp) return;
    const std::vector<std::string> partes = cortaTexto(*disp, b.texto);
    for (const ColumnaRejilla& c : columnasClase(v.MTEXTO)) {
        const auto k = static_cast<std::size_t>(c.campo);
        // Grid columns whose field index lies beyond the cut text are skipped.
        if (k >= partes.size()) continue;
        std::string t = partes[k];
        if (c.numero) {
            const Num x = textoEnImporte(t);
            // Numeric fields that come to zero are left blank instead of showing 0.00.
            t = x.isZero() ? std::string() : formatMask(x, kMascaraPat);
        } else if (v.MTEXTO == "A " && k == 1) {
            // The use: dwelling, main home or premises, else "other".
            t = t == "H" || t == "V" || t == "L" ? t : std::string("O");
        }
        // Blank parts are not written, and in file mode texts pass through F_ALFAMIN.
        if (!isBlank(t)) v.salida.escribe(fila, c.columna, v.fichero() ? F_ALFAMIN(t) : t);
    }
    if (!b.valor.isZero()) v.salida.escribe(fila, 65, importeVispa(b.valor));
}

// The class form of the screen with the class's title, heading, code and
// total (and for class A the exemption of the main homes on row 21).
void formaClase(VisorPatrimonio& v) {
    Qdx& q = v.q;
    Screen& s = q.con.screen;
    const ClasePatrimonio* c = clasePorClave(v.MTEXTO);
    if (!c) return;
    CursorTexto forma(q.db, c->formulario);
    forma.salta(2);
    // The class's form text fills rows 5 to 20 after its first two lines are skipped; each row is
    // padded to full width so the previous screen is covered.
    for (int fila = 5; fila <= 20; ++fila) s.write(fila, 1, padRight(forma.siguiente(), kAnchoLineaTexto));
    s.write(3, 1, std::string(kAnchoLineaTexto, box::ShadeLight));
    F_CENTRA(q, 3, 1, 78, " " + std::string(c->titulo) + " ");
    s.write(6, 8, c->cabecera);
    // Class A shows no code on row 19 because its code [01] goes on row 21 with the non-exempt
    // total.
    s.write(19, 62, v.MTEXTO == "A " ? std::string("  ") : std::string(c->codigo));
    s.write(19, 65, totalPantalla(v.MTOTAL));
    if (v.MTEXTO == "A ") {
        const Patrimonio& p = v.d.pat;
        s.clear(21, 1, 21, 78);
        s.write(21, 2, "EXENCION VIV. HABITUAL . .[          ]");
        s.write(21, 29, formatMask(p.MSUMVIVEXE, kMascaraExencion));
        s.write(21, 41, "TOTAL NO EXENTOS . .[01]");
        s.write(21, 65, totalPantalla(p.A_LIQUIPAT[1]));
    }
}

// The class title and the printed column heading.
void tituloClaseImpreso(VisorPatrimonio& v, int lineas) {
    F_VISU(v.salida, 0, lineas, 1, F_TITULPAT(v.MTEXTO, "1"));
    F_VISU(v.salida, 0, 1, 1, v.MCABECERA);
}

// The member's items of a stored class, all classes read at the first
// that is asked for when the member's menu has not read them yet.
const std::vector<BienPatrimonio>& bienesVisor(VisorPatrimonio& v, std::string_view clave) {
    // A static empty list, so a class with no items can still be returned by reference.
    static const std::vector<BienPatrimonio> kNinguno;
    // Items are read on the first request. If the member has no items at all, the map stays empty
    // and the read is repeated on each call.
    if (v.bienes.empty()) v.bienes = bienesDeclaracion(v.q, v.d, false);
    auto it = v.bienes.find(clave);
    return it == v.bienes.end() ? kNinguno : it->second;
}

}  // namespace

// Lists the class named by v.MTEXTO, using v.MTOTAL and v.MCABECERA, which the caller must set
// first.
void LISTAVAR(VisorPatrimonio& v) {
    Qdx& q = v.q;
    const std::vector<BienPatrimonio>& bienes = bienesVisor(v, v.MTEXTO);
    const std::string codigo = F_TITULPAT(v.MTEXTO, "3");
    if (v.pantalla()) {
        Screen& s = q.con.screen;
        // The i == 0 term makes a class with no items still draw one empty form. Every tenth item
        // starts a new form after a key wait, and a true result from esperaTecla ends the listing.
        // Example: 23 items give forms at items 0, 10 and 20, on rows 8 to 17.
        for (std::size_t i = 0; i < bienes.size() || i == 0; ++i) {
            if (i % kFilasClase == 0) {
                if (i > 0) {
                    s.write(19, 4, "Continua esta clave ...");
                    if (v.esperaTecla()) return;
                }
                formaClase(v);
            }
            if (i < bienes.size()) lineaBien(v, kPrimeraFilaClase + static_cast<int>(i % kFilasClase), bienes[i]);
        }
        v.esperaTecla();
        return;
    }
    // On the printer or file, each item takes the next line; past MLINMAX a new sheet repeats the
    // class title and heading.
    tituloClaseImpreso(v, 2);
    for (const BienPatrimonio& b : bienes) {
        if (continuaEnHoja(v, v.MLINMAX)) {
            F_VISU(v.salida, 0, 1, 1, "");
            tituloClaseImpreso(v, 1);
        }
        ++v.salida.MLIN;
        lineaBien(v, v.salida.MLIN, b);
    }
    // Class A closes with a sum line without a code; other classes show their code from F_TITULPAT
    // with mode "3".
    const std::string suma = v.MTEXTO == "A " ? std::string("S U M A . . .[  ]") : "T O T A L . .[" + codigo + "]";
    F_VISU(v.salida, 0, 1, 47, suma);
    F_VISU(v.salida, 0, 0, 65, v.MTOTAL);
}

namespace {

// A total line of an item page ("TOTAL BIENES Y DERECHOS ..."): on the
// screen at row 21 with a key wait, on the printer two lines down.
void totalPagina(VisorPatrimonio& v, int columna, std::string_view texto, const Num& importe) {
    // On the screen the total waits for a key on row 21, then clears that row for the next class.
    if (v.pantalla()) {
        Screen& s = v.q.con.screen;
        s.clear(21, 1, 21, 78);
        s.write(21, columna + 1, texto);
        s.write(21, 65, formatMask(importe, kMascaraPat));
        v.esperaTecla();
        s.clear(21, 1, 21, 78);
        return;
    }
    // The sheet breaks ten lines before the limit, leaving room for the total two lines down.
    continuaEnHoja(v, v.MLINMAX - 10);
    F_VISU(v.salida, 0, 2, columna, texto);
    F_VISU(v.salida, 0, 0, 65, importe);
}

void paginaBienesVisor(VisorPatrimonio& v, int pagina) {
    const Patrimonio& p = v.d.pat;
    for (const ClasePatrimonio& c : clasesPatrimonio()) {
        if (c.pagina != pagina) continue;
        // A class is listed only when its A_CLAVE cell is nonzero; the totals below are checked
        // even for classes without items.
        if (p.A_CLAVE[c.celda] != 0) {
            v.MTEXTO = std::string(c.clave);
            // Class A shows the urban total before the main homes' exemption.
            v.MTOTAL = c.clave == "A " ? p.A_LIQUIPAT[1] + p.MSUMVIVEXE : p.A_LIQUIPAT[c.celda];
            v.MCABECERA = cabeceraClase(c.clave);
            LISTAVAR(v);
            if (v.cortado()) return;
            if (c.clave == "A ") {
                if (v.pantalla()) {
                    v.q.con.screen.clear(21, 1, 21, 78);
                } else {
                    continuaEnHoja(v, v.MLINMAX - 10);
                    F_VISU(v.salida, 0, 1, 2, "EXENCION VIV.HABITUAL [");
                    F_VISU(v.salida, 0, 0, 25, p.MSUMVIVEXE);
                    F_VISU(v.salida, 0, 0, 38, "]");
                    F_VISU(v.salida, 0, 0, 41, "TOTAL NO EXENTOS. .[01]");
                    F_VISU(v.salida, 0, 0, 65, p.A_LIQUIPAT[1]);
                }
            }
        }
        // The business assets' total after C1 and C2, when either has items.
        if (c.clave == "C2" && (p.A_CLAVE[3] != 0 || p.A_CLAVE[4] != 0)) {
            totalPagina(v, 25, "TOTAL BIENES Y DERECHOS AFECTOS . .[03]", p.A_LIQUIPAT[3] + p.A_LIQUIPAT[4]);
            if (v.cortado()) return;
        }
        // The total of goods and rights after the last class of goods.
        if (c.clave == "O ") {
            // When class O listed nothing, the form area is cleared so the total does not appear
            // over the last class shown.
            if (v.pantalla() && p.A_CLAVE[c.celda] == 0) v.q.con.screen.clear(5, 1, 21, 78);
            totalPagina(v, 33, "TOTAL BIENES Y DERECHOS . .[23]", p.MTOTBIE);
            if (v.cortado()) return;
        }
    }
}

template <int N>
void VISPABienes(VisorPatrimonio& v) {
    paginaBienesVisor(v, N);
}

// ---- One output run ------------------------------------------------------------

std::string mensajeRespuesta(std::string_view respuesta) {
    // A plain page keeps its answer as typed, so "3 " gives "PAGINA 3 " with the trailing space.
    if (respuesta == "00") return "TODAS LAS PAGINAS";
    if (respuesta == "9 ") return "PAGINA RESUMEN";
    return "PAGINA " + std::string(respuesta);
}

bool conDatos(const VisorPatrimonio& v, std::string_view pagina) {
    // Page numbers outside 1 to kPaginasPatrimonio count as having no data.
    const int n = numeroPaginaFormulario(pagina);
    return n >= 1 && n <= kPaginasPatrimonio && v.d.pat.A_PAGINAPA[n] != 0;
}

std::string rutinaPagina(std::string_view pagina) {
    const int n = numeroPaginaFormulario(pagina);
    // Page 1 maps to VISPA9, which writes the identification before the summary; any other page n
    // maps to "VISPA" + n.
    return "VISPA" + std::to_string(n == 1 ? 9 : n);
}

}  // namespace

const TablaPaginas<VisorPatrimonio>& paginasVisorPatrimonio() {
    // Built once, on the first call, by a lambda that initialises the function-local static.
    static const TablaPaginas<VisorPatrimonio> kPaginas = [] {
        TablaPaginas<VisorPatrimonio> t;
        t.registra("VISPA2", VISPABienes<2>);
        t.registra("VISPA3", VISPABienes<3>);
        t.registra("VISPA4", VISPABienes<4>);
        t.registra("VISPA5", VISPABienes<5>);
        t.registra("VISPA6", VISPABienes<6>);
        t.registra("VISPA7", VISPABienes<7>);
        t.registra("VISPA8", VISPABienes<8>);
        t.registra("VISPA9", VISPA9);
        t.registra("VISPA10", VISPA10);
        return t;
    }();
    return kPaginas;
}

std::vector<std::string> paginasRespuesta(std::string_view respuesta) {
    if (respuesta == "00") {
        std::vector<std::string> v;
        // Nine two-character slices, from "9 " to "8 ".
        for (std::size_t i = 0; i < 9; ++i) v.emplace_back(kRespuestasImpresoraPat.substr(2 * i, 2));
        return v;
    }
    if (respuesta == "9 ") return {"9 ", "10"};
    return {std::string(respuesta)};
}

// Sets MPAGINA and MMENSAJE first, because the page routines and the headings read them.
bool corridaPatrimonio(VisorPatrimonio& v, std::string_view respuesta) {
    Qdx& q = v.q;
    Salida& o = v.salida;
    v.MPAGINA = std::string(respuesta);
    v.MMENSAJE = mensajeRespuesta(respuesta);
    std::optional<CorridaSalida> corrida;
    // Returns false only when abreCorrida fails. When it succeeds without filling corrida, no
    // heading, separator or sheet break is written.
    if (!abreCorrida(v, v.MMENSAJE, kFicheroVispatri, corrida)) return false;
    if (v.pantalla()) v.MLINMAX = 10;
    // v.corrida points into this function's optional; it is reset to nullptr before the optional
    // goes out of scope.
    if (corrida) v.corrida = &*corrida;

    bool primera = true;
    for (const std::string& pagina : paginasRespuesta(respuesta)) {
        if (v.cortado()) break;
        const bool datos = conDatos(v, pagina);
        if (corrida && datos) {
            // On the port every page but the liquidation, which follows the
            // summary, starts a new sheet with its heading at the top.
            if (v.puerto() && pagina != "10" && o.MLIN > 0) corrida->saltoPagina();
            // A blank line comes before the heading unless this is the run's first heading or the
            // output is at its top. MLINMAX is then taken from the page length minus ten.
            F_VISU(v.salida, 0, primera || o.MLIN == 0 ? 0 : 1, 1, encabezado(v));
            v.MLINMAX = static_cast<int>(q.MLONG.toLong()) - 10;
            primera = false;
        }
        if (datos) {
            // A page whose routine is not found is skipped silently; its template is still ended.
            if (const auto* rutina = paginasVisorPatrimonio().busca(rutinaPagina(pagina))) (*rutina)(v);
            o.terminaPlantilla();
        }
        if (!corrida) continue;
        // In an all-pages run on the port, the liquidation is followed by a new sheet instead of
        // the separator, even when page 10 had no data.
        if (pagina == "10" && respuesta == "00" && v.puerto()) {
            corrida->saltoPagina();
        } else if (datos) {
            F_VISU(v.salida, 0, 1, 1, std::string(kAnchoSeparador, '-'));
            F_VISU(v.salida, 0, 1, 1, "");
        }
    }
    if (corrida) {
        v.corrida = nullptr;
        // A write error on closing only gives a warning; the run still returns true.
        if (!corrida->cierraListado(true))
            avisoTecla(q, cp("¡ ERROR AL ESCRIBIR LA SALIDA DE IMPRESION ! Pulse una tecla"));
    }
    return true;
}

// ---- The operation -------------------------------------------------------------

namespace {

// The page index and the page prompt of one member, until "-".
void indiceYPaginasPat(VisorPatrimonio& v) {
    Qdx& q = v.q;
    Screen& s = q.con.screen;
    s.clear(5, 1, 21, 78);
    s.write(5, 47, "OBLIGACION     IMPRESION");
    WorkArea& l = q.db.select(kAreaLista);
    l.go(v.d.registroMiembro);
    obligacionEstado(q, l, 7);
    CursorTexto indice(q.db, "ro");
    for (int fila = 8; !indice.agotado() && fila <= 21; ++fila) s.write(fila, 1, indice.siguiente());
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");
    // The return is cleared before recalculating, so no value from a member viewed earlier stays.
    v.d.pat = Patrimonio{};
    calculaDeclaracion(q, v.d);
    v.bienes = bienesDeclaracion(q, v.d, false);
    // Arrows mark pages with data: pages 1–5 at column 1 and pages 6–10 at column 38, on rows
    // 13–17. Page 7, for example, gives n = 2, row 14, column 38.
    for (int n = 1; n <= 5; ++n) {
        if (v.d.pat.A_PAGINAPA[n] != 0) s.write(n + 12, 1, "->");
        if (v.d.pat.A_PAGINAPA[n + 5] != 0) s.write(n + 12, 38, "->");
    }
    limpiaMensaje(q);
    // Rows 2–24 are saved for the prompt to restore between runs.
    v.MPANTALLA = s.save(2, 0, 24, Screen::Cols - 1);

    preguntaYCorridas(
        v, kPreguntaPatrimonio, [&v](std::string_view pagina) { return conDatos(v, pagina); },
        [&v](std::string_view respuesta) { corridaPatrimonio(v, respuesta); });
}

}  // namespace

void ENTVISPA(Qdx& q) {
    // Held apart from the stack: the return and its item lists.
    auto visor = std::make_unique<VisorPatrimonio>(q);
    VisorPatrimonio& v = *visor;
    Screen& s = q.con.screen;
    std::string digitos = trim(q.familia.MMENUDECLA);
    // Drops a single leading '0' of the menu's member digits, so "012" becomes "12".
    if (!digitos.empty() && digitos[0] == '0') digitos.erase(0, 1);

    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, kTituloPantallaPat);
    lineaFamilia(q);
    limpiaMensaje(q);
    s.write(23, 4, "CALCULANDO . . .");
    s.write(5, 6, "DECLARANTE");
    s.write(5, 47, "OBLIGACION     IMPRESION");
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    const int numero = q.familia.numero();
    listaDeclarantes(q, l, digitos, 7, [&](int fila, char) { obligacionEstado(q, l, fila); });
    limpiaMensaje(q);
    preguntaDeclarantes(q, digitos, [&](const Declarantes& d) {
        v.salida.MODOSALIDA = std::string(modo::Pantalla);
        // The member's digit becomes its number, e.g. '2' gives 2.
        const char digito = d.MDECLAR[0];
        WorkArea& m = q.db.select(kAreaLista);
        v.d = DeclaracionPatrimonio{};
        preparaPatrimonio(q, q.familia, digito - '0', m.numeroRegistro(), v.d);
        // The family number is right-aligned in three places, e.g. 7 gives "  7".
        v.MNOMBREVIS = "PATRIMONIO : " + padLeft(std::to_string(numero), 3) + "/ " + d.MDECLAR + ".- " + d.MPERCE +
                       " " + trimRight(m.getC("DECLANOM"));
        indiceYPaginasPat(v);
    });
    // Leaves the list area selected when the operation returns.
    q.db.select(kAreaLista);
}

}  // namespace qdx
