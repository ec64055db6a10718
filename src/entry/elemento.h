// The element framework: how every entry screen of an income or deduction
// section loads one element of RENTA14, reads its fields group by group,
// asks "¿ CORRECTO ?", writes the element back or deletes it, keeps the
// section's totals and leaves the family's wealth return unfinished.
//
// A section's screen supplies only what is its own (a PantallaSeccion: its
// amounts, where the element number stands, the groups of fields it queues,
// its recalculation and totals); pasoPantalla() runs the common protocol
// around it.  The driver of the income-tax entry keeps one ContextoElemento
// for a declarant's visit of a section and calls the screen once per pass:
//
//   ContextoElemento e;                      // MAPARTADO, MDECLAR, MAMBITO ...
//   e.MAPARTADO = "A "; e.MDECLAR = "1"; e.MAMBITO = claveGrupo(7, 1, "A ");
//   e.MREGIS = primerRegistroGrupo(renta, e.MAMBITO);
//   q.MPASA = " ";  pasoPantalla(q, e, pantalla);   // summary
//   e.MREGISELE = 0; q.MPASA = "-"; pasoPantalla(q, e, pantalla);  // new element
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registros/texto.h"
#include "platform/date.h"
#include "platform/num.h"
#include "platform/screen.h"
#include "kit/areas.h"
#include "kit/context.h"
#include "kit/textos.h"

namespace qdx {

// What the last save of an element did, for the running totals.
enum class Guardado {
    Nada,       // Esc, discarded, or display only: nothing written
    Escrito,    // the element was written (new or existing)
    Borrado,    // an existing element was emptied and marked deleted
    Descartado  // a new element with a blank text: never written
};

// State of one declarant's visit of one section, shared by the driver, the
// framework and the section's screen.
struct ContextoElemento {
    // ---- Set by the driver for the declarant -------------------------------
    std::string MAPARTADO = "  ";   // stored section code
    std::string MPROCE;             // screen routine name
    std::string MDECLAR = " ";      // declarant digit
    std::string MAMBITO;            // group key
    std::uint32_t MREGIS = 0;       // group's first record, 0 none
    std::uint32_t MREGISELE = 0;    // element being edited, 0 new
    Num MELEMENTO = 0;              // element number shown (9999: import asked)
    int MNUEVOELE = 0;              // highest element number of the group
    int MLISTAELE = 0;              // elements added in this visit
    std::string MGUARDA = "-";      // "+" after any save of this declarant
    Screen::Saved MPANTAENTR;       // the section screen, rows 2-24

    // ---- The element ---------------------------------------------------------
    std::string MCLAVE = "  ";      // wealth class as the form letter; "  " none
    std::string MTEXTO = std::string(kLargoTexto, ' ');
    Num MVALOR = 0, MVALORANT = 0;
    std::vector<Num> A_ELEMENTO, A_ELEANTE, A_SUM;
    std::vector<std::string> A_TEXTOELE;
    // Layout A_TEXTOELE was cut with: the section's own, or the wealth
    // class's when the element carries one.
    const Disposicion* disposicion = nullptr;
    bool conClase = false;          // A_TEXTOELE holds a wealth item's text
    std::string MELIMINA = "-";     // "-" normal, "+" just emptied, "." shown emptied
    std::vector<Date> A_FECHAS;     // dates of the text, taken when it is cut

    // ---- What the pass did -----------------------------------------------------
    bool esc = false;               // Esc was pressed during this pass
    // Set by a group step of the screen: the groups after it are neither
    // queued nor read at this showing; the element goes on to its last
    // reading and confirmation.  Cleared at each showing.
    bool sinMasGrupos = false;
    Guardado guardado = Guardado::Nada;

    // Import of an element when MELEMENTO is 9999 (Ins at the prompt); true
    // when the imported values are in place.  Unset: no import.
    std::function<bool(Qdx&, ContextoElemento&)> importa;

    // What a section's screen keeps while one element is shown (the working
    // dates of a capital gain, the modules an activity's epigraph found), of
    // the section's own type: reached through estadoPantalla<T>(e), made
    // anew by the section's screen routine at each pass.  It lives with this
    // visit, so that two entries (two stations in one process) or a screen
    // left by an error never see another element's.
    std::any estadoPantalla;

    // Amount k (VALORk, from 1) and text sub-field t (from 1) of the
    // element; std::out_of_range for one the section does not have.
    Num& importe(int k) { return A_ELEMENTO.at(static_cast<std::size_t>(k - 1)); }
    const Num& importe(int k) const { return A_ELEMENTO.at(static_cast<std::size_t>(k - 1)); }
    std::string& texto(int t) { return A_TEXTOELE.at(static_cast<std::size_t>(t - 1)); }
};

// The section screen's own state in `e` (see estadoPantalla), made empty
// when it holds none or another section's.
template <class T>
T& estadoPantalla(ContextoElemento& e) {
    if (T* t = std::any_cast<T>(&e.estadoPantalla)) return *t;
    return e.estadoPantalla.emplace<T>();
}

// A field queued by a screen: MODOCONSULTA shows, MODOEDICION reads.
bool modoConsulta(const Qdx& q);

// Loads the element (MREGISELE, or a blank one for a new element) into the
// working variables; amounts first+1 .. first+n.  Always true.
bool F_INICIELE(Qdx& q, ContextoElemento& e, int first, int n);
// Reads (or, in display mode and while an emptied element is shown, only
// shows) the fields queued so far, with Esc bound to F_ESCAREN.
bool F_GRUPO(Qdx& q, ContextoElemento& e);
// Reads the last group, confirms and saves.  True when the element pass is
// over; false when the element must be shown again in edit mode.
bool F_FINALELE(Qdx& q, ContextoElemento& e, int first, int n);
// The section totals A_SUM over the group MAMBITO; raises MNUEVOELE to the
// highest element number met.  Always true.
bool F_SUMAS(Qdx& q, ContextoElemento& e, int n);
// Validation of the first text field: a blank first field in edit mode
// empties the element (every text sub-field blank at its full width, every
// amount 0), restores the section screen and ends the reading.
bool F_ELIMINA(Qdx& q, ContextoElemento& e);

// The community deduction lines of block "ca": offset from the block's
// first line and number of lines per community (0 lines: none).
struct LineasComunidad {
    int comunidad;
    int desde;
    int lineas;
};
const std::vector<LineasComunidad>& lineasComunidades();
// Lines of one community (lineas 0 for one that has none).
LineasComunidad lineasComunidad(int comunidad);
// Paints the community lines under the "DA" screen and saves the screen
// again in MPANTAENTR.
bool F_PANTACOM(Qdx& q, ContextoElemento& e);

// ---- Amount fields of a section's screen -----------------------------------
//
// A section's amounts are a table: where each stands, its mask, the group
// it is read with, a limit, its help and its own checks, and one
// recalculation that runs whenever an amount is left.  The table queues a
// group's fields, validates them, shows a derived amount after the
// recalculation has set it and draws the summary's totals.
//
//   const TablaImportes tabla({
//       {.k = 2, .fila = 8, .col = 51},
//       {.k = 8, .fila = 14, .col = 55, .grupo = 3, .mascara = "99", .resumen = Resumen::Nada},
//       {.k = 12, .fila = 18, .col = 55, .grupo = 4, .limite = Num(500), .resumen = Resumen::HastaLimite},
//       {.k = 25, .fila = 8, .col = 39, .ayuda = " / Retenciones no practicadas deducibles", .recalcula = false},
//       {.k = 7, .fila = 8, .col = 56, .mascara = "9", .cuando = abreClaves, .valida = claveYCierra},
//       {.k = 11, .fila = 14, .col = 44, .grupo = 0},   // computed: shown, summed, never read
//   }, [](Qdx& q, ContextoElemento& e, int k) { ...; return true; });
//   tabla.colaGrupo(q, e, 1);      // queued (and shown) on A_ELEMENTO
//   tabla.muestra(q, e, 5);        // [5] redrawn at its field after a recalculation
//   tabla.muestraSumas(q, e.A_SUM);

inline constexpr const char* kMascaraImporte = "9999,999.99";

// How the summary shows the total of an amount.
enum class Resumen {
    Suma,         // the total over the declarant's elements
    HastaLimite,  // that total, at most the field's limit
    Nada,         // not shown (a percentage, a key)
};

// A step run for amount field k of the element: its help when the cursor
// reaches it (false skips it), a check or the recalculation when it is
// left (false keeps the cursor there).  A step shared by several fields
// tells them apart by k.
using PasoImporte = std::function<bool(Qdx&, ContextoElemento&, int k)>;

// One amount field: A_ELEMENTO[k] (VALORk) at (fila, col).
struct CampoImporte {
    int k = 0;
    int fila = 0, col = 0;
    // Reading group, from 1: a group's amounts are read together, after the
    // screen's own fields of that group.  0: not read; the recalculation
    // shows it and the summary totals it.
    int grupo = 1;
    std::string mascara = kMascaraImporte;
    std::optional<Num> limite{};  // a value above it is refused; the cursor stays
    // Values with no meaning, refused with the bell (the cursor stays): a
    // payment or contribution below 0, a share outside 0 to 100.
    std::optional<Num> minimo{};
    std::optional<Num> maximo{};
    std::string ayuda{};          // help after "(+) Calculadora" (UTF-8)
    PasoImporte cuando{};         // in place of the calculator help (a key window)
    PasoImporte valida{};         // checked before the recalculation (a range)
    bool recalcula = true;        // leaving the field runs the recalculation
    Resumen resumen = Resumen::Suma;
};

class TablaImportes {
public:
    TablaImportes() = default;
    explicit TablaImportes(std::vector<CampoImporte> campos, PasoImporte recalcula = {});

    const std::vector<CampoImporte>& campos() const { return campos_; }
    // The field of amount k; nullptr when the screen has none.
    const CampoImporte* campo(int k) const;
    // The highest reading group (0: none).
    int grupos() const;

    // Queues the amounts of a group, in table order, on the element's
    // A_ELEMENTO; each is shown at once.  Their conditions refer to the
    // table, which outlives the reading (screens keep it in a static
    // PantallaSeccion).
    void colaGrupo(Qdx& q, ContextoElemento& e, int grupo) const;
    // Queues amount k alone, as colaGrupo would: for a screen that mixes
    // its amounts with other fields (the field is given group 0 so that
    // colaGrupo leaves it alone).
    void colaCampo(Qdx& q, ContextoElemento& e, int k) const;
    // Leaving amount k: refused above its limit or by its own check;
    // otherwise '+' (the calculator of its help) is unbound and the
    // recalculation runs, unless the field goes without it.
    bool alSalir(Qdx& q, ContextoElemento& e, int k) const;
    // Amount k of the element redrawn at its field with its mask.
    void muestra(Qdx& q, const ContextoElemento& e, int k) const;
    // The summary: each field's total in `suma` at the field, as its
    // Resumen says.
    void muestraSumas(Qdx& q, const std::vector<Num>& suma) const;

private:
    std::vector<CampoImporte> campos_;
    PasoImporte recalcula_;
};

// An amount written at (fila, col) with a mask.
void muestraImporte(Qdx& q, int fila, int col, const Num& v, std::string_view mascara = kMascaraImporte);
// Amount k (from 1) of a list of amounts; 0 beyond its end.
Num importeDe(const std::vector<Num>& a, int k);
// Amount k (from 1) of a list of amounts, the list grown with zeros to
// reach it.
Num& importeEn(std::vector<Num>& a, int k);
// The sum of amounts desde..hasta of a list (0 beyond its end).
Num sumaImportes(const std::vector<Num>& a, int desde, int hasta);

// Esc bound to F_ESCAREN (the reading ends with MPASA "+") for as long as
// one reading lasts; with an element, the pass also remembers that the
// element was abandoned (its esc).
class EscLigado {
public:
    explicit EscLigado(Qdx& q, ContextoElemento* e = nullptr);
    ~EscLigado();
    EscLigado(const EscLigado&) = delete;
    EscLigado& operator=(const EscLigado&) = delete;

private:
    Qdx& q_;
};

// ---- The protocol every entry screen follows --------------------------------

struct PantallaSeccion;
using PasoPantalla = std::function<void(Qdx&, ContextoElemento&)>;

struct PantallaSeccion {
    std::string apartado;           // stored section code
    int importes = 0;               // n: VALOR1 .. VALORn
    int filaNumero = 5, colNumero = 0;  // where the element number stands
    // Section "A " writes "NINGUNO" / "RESUMEN DE TODOS" without the
    // leading blank the other sections put before them.
    bool resumenSinBlanco = false;
    // Amounts added to the running totals after an element pass (the
    // sections of subsystems 8 and 9 stop short of n); 0 means n.
    int importesSuma = 0;
    PasoPantalla nuevo;             // defaults of a new element (step 3)
    PasoPantalla enlace;            // wealth link after the cut (step 4)
    // Group g (from 1) is read with the fields grupos[g - 1] queues (the
    // texts; an empty step queues none) followed by the amounts of group g
    // of `campos`; there are as many groups as either of them has.
    std::vector<PasoPantalla> grupos;
    TablaImportes campos;           // the amount fields
    PasoPantalla recalcula;         // computed cells and totals (step 6)
    PasoPantalla totales;           // the totals of A_SUM (step 8)
    // The summary first clears the row of the element number from its
    // column to this one (0: not cleared).
    int limpiaResumenHasta = 0;
    // A screen of several pages: the RENTEXTO block painted before the
    // page's element pass ("" none), and the page run next, in display
    // mode, when the element has a record after this page.
    std::string bloque;
    const PantallaSeccion* siguiente = nullptr;
};

// The start most section screens share: the section code, its n amounts,
// the element number at row 5 column 11 and, in the summary, that row
// cleared up to column `limpiaResumenHasta` (0: not cleared).
PantallaSeccion pantallaSeccion(std::string apartado, int importes, int limpiaResumenHasta = 0);

// Cuts MTEXTO into A_TEXTOELE with the layout that applies: the wealth
// class's when the element carries one (MCLAVE), else the section's.
void cortaElemento(ContextoElemento& e);

// One pass of a section's screen: the summary when MPASA is " ", else one
// element (MREGISELE, 0 new) edited until it is saved, discarded or left.
void pasoPantalla(Qdx& q, ContextoElemento& e, const PantallaSeccion& p);

// Screen routines by name (MPROCE), run once per pass.
using RutinaPantalla = std::function<void(Qdx&, ContextoElemento&)>;
using RutinasPantalla = std::map<std::string, RutinaPantalla, std::less<>>;

}  // namespace qdx
