// The mechanics every form-100 page writer shares.
//
// A page body is a fixed sequence of fields.  Most of a page is a table of
// fields (kind, width, where the value comes from) run by one small
// interpreter; what a table cannot say (a use code chosen from two
// amounts, a module name looked up in RENTABLA, a carry-forward) is code
// that writes through the same field writer.  A page that shows element
// lists in sheets is a sequence of blocks: each loads the current sheet of
// its list into the slots and runs its slot fields for slot 1, then slot 2
// ... (element-major order), then its fields after the slots.
//
//   const Bloque b{{"C1", 1}, {}, {A(total(8)), A(total(10))}};
//   Escritor e(q, hoja);
//   e.bloque(b);
//
// Values of a table: the liquidation cells by their LQ_ names, the fields
// of the current slot, the totals of the current load (the slots plus the
// load's summary array, which on sheet 1 is the whole section) and fixed
// amounts, added and taken away, with a cap, max0 or x 100 on the sum.
// A field marked sheet 1 is written as 0 (or blank) on every further
// sheet.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/liqui.h"
#include "entry/cargas.h"
#include "form100/fichero.h"
#include "kit/impr.h"
#include "platform/date.h"
#include "platform/num.h"

namespace qdx {

class Escritor;

// ---- Values ------------------------------------------------------------

// One term of a value.
struct Termino {
    enum Fuente : unsigned char { Celda, Campo, Total, Fijo };
    Fuente fuente = Fijo;
    int signo = 1;
    Liq celda = LQ_TRAB_DINERARIOS;  // Celda
    int n = 0;                       // Campo, Total: the field number
    long centimos = 0;               // Fijo
};

// A sum of terms, then max0, a cap or x 100 applied to it.
struct Valor {
    std::vector<Termino> terminos;
    bool max0 = false;
    bool tope = false;
    long topeCentimos = 0;
    int factor = 1;

    Valor operator-() const;
};
Valor operator+(Valor a, const Valor& b);
Valor operator-(Valor a, const Valor& b);

Valor celda(Liq c);                              // cell c
Valor celdas(std::initializer_list<Liq> mas);    // cells added up
Valor campo(int n);                              // field n of the current slot
Valor campos(std::initializer_list<int> ns);     // fields of the current slot added up
Valor total(int n);                              // total of field n of the current load
Valor fijo(long centimos);                       // a fixed amount
Valor max0(Valor v);                             // v when above 0, else 0
Valor hasta(Valor v, long centimos);             // v, at most the amount
Valor por100(Valor v);                           // v x 100 (a rate or quantity as an integer)

// ---- Fields ------------------------------------------------------------

using CodigoCampo = std::function<void(Escritor&, int ranura)>;

struct Campo {
    enum Tipo : unsigned char {
        Importe,    // amount, 13 characters in cents
        Entero,     // whole number in `ancho`
        Mitad,      // half(value), the state half of a deduction
        Resto,      // rest(value), the autonomous half
        Literal,    // `texto` as it stands ("000")
        Dueno,      // owner code of the slot
        Posiciones, // positions a-b of the slot's text, as a text of `ancho`
        Codigo,     // code: the function writes the field(s) itself
    };
    Tipo tipo = Importe;
    int ancho = 13;
    Valor valor;
    std::string texto;
    int desde = 0, hasta = 0;  // Posiciones
    bool hoja1 = false;        // written on sheet 1 only; 0 or blank on the others
    CodigoCampo codigo;
};

Campo A(Valor v);                        // amount
Campo I(int ancho, Valor v);             // integer
Campo H(Valor v);                        // half(v)
Campo R(Valor v);                        // rest(v)
Campo L(std::string texto);              // fixed text
Campo O();                               // owner
Campo P(int ancho, int desde, int hasta);// text positions of the slot
Campo C(int ancho, CodigoCampo f);       // code that writes `ancho` characters
Campo H1(Campo c);                       // the field on sheet 1 only

// Several amounts, one per cell, in order.
std::vector<Campo> importes(std::initializer_list<Liq> cs);
// Several amounts, one per field total, in order.
std::vector<Campo> totales(std::initializer_list<int> ns);
// Several amounts, one per field of the slot, in order.
std::vector<Campo> camposRanura(std::initializer_list<int> ns);
// Half and rest of a value, in that order.
std::vector<Campo> mitadYResto(Valor v);
// Joins lists of fields into one table.
std::vector<Campo> une(std::initializer_list<std::vector<Campo>> partes);

// ---- Loads and blocks ----------------------------------------------------

// A load of the slots: F_IMPRLIN of the current sheet when `enHojas`, else
// F_VISULIN; `filtro` empty means the section code itself.
struct Carga {
    std::string seccion;
    int ranuras = 1;
    std::string filtro;
    bool enHojas = false;
};
inline Carga hojas(std::string seccion, int ranuras, std::string filtro = "") {
    return {std::move(seccion), ranuras, std::move(filtro), true};
}
inline Carga entera(std::string seccion, int ranuras, std::string filtro = "") {
    return {std::move(seccion), ranuras, std::move(filtro), false};
}

// A block: its load (none when the section is empty), its fields per slot
// (slot 1, then 2 ...) and its fields after the slots.  `ranuras` 0 writes
// as many slots as the load has.
struct Bloque {
    Carga carga;
    std::vector<Campo> porRanura;
    std::vector<Campo> despues;
    int ranuras = 0;
};

// A page: the lists whose sheets it shows (none: one sheet), the width of
// its complementary-sheet count (0: the page has none) and its blocks.
struct Pagina {
    std::vector<Carga> listas;
    int complementarias = 0;
    std::vector<Bloque> bloques;
};

// The characters a table writes on every sheet.
int anchoCampos(std::span<const Campo> cs);
int anchoBloque(const Bloque& b);
int anchoPagina(const Pagina& p);

// ---- The writer of one sheet -------------------------------------------

class Escritor {
public:
    Escritor(Qdx& q, HojaRenta& h);

    Qdx& q;
    HojaRenta& h;
    Ranuras r;

    // The results of the declaration's calculation: every writer reads
    // them through here.
    const CalcContext& calc() const;
    const Liquidacion& liq() const { return calc().A_LIQUI; }
    const Num& operator[](Liq c) const { return liq()[c]; }

    bool hoja1() const { return h.MPAGACTU == 1; }
    const DeclaracionRenta& d() const { return h.d; }
    // The declaration's digits (MMENUVIS).
    const std::string& digitos() const { return h.d.MMENUVIS; }
    bool conjunta() const { return h.d.MDECLAR == "0"; }

    // ---- sheets
    // MPAGCOMP := the largest number of sheets of the lists (at least 1).
    void cuentaHojas(std::span<const Carga> listas);
    // The complementary-sheet count in `ancho`.
    void complementarias(int ancho);

    // ---- loads
    void carga(const Carga& c);
    const Carga& cargaActual() const { return carga_; }
    // Field n of slot k, positions a-b of its text, its owner, its class.
    const Num& campo(int k, int n) const { return r.elem(k)[n]; }
    std::string texto(int k, int a, int b) const;
    char posicion(int k, int p) const;
    const std::string& dueno(int k) const { return r.A_DECLA[k]; }
    // Total of field n of the current load.
    Num total(int n) const;

    // ---- fields (the number of each field names it when it does not fit)
    void importe(const Num& v);
    void entero(const Num& v, int ancho);
    // A code that is not an amount: its first digits when it is too long.
    void codigo(const Num& v, int ancho);
    void texto(std::string_view t, int ancho, bool letras = false);
    void literal(std::string_view t);  // as it stands, its own width
    void fecha(const Date& d);         // DDMMYYYY; the empty date as 8 zeros
    void mitades(const Num& x);        // half(x), then rest(x)

    // ---- tables
    Num valor(const Valor& v, int ranura) const;
    void campos(std::span<const Campo> cs, int ranura = 0);
    void bloque(const Bloque& b);
    // The sheet count, the complementary count and every block.
    void pagina(const Pagina& p);

    // A date held by an element as a day number: the day before the
    // period (MRENPERINI), plus 1, plus the number.
    Date fechaDia(const Num& dias) const;

    // A number of fields written so far on the sheet (names the next one).
    int numeroCampo() const { return numero_; }

private:
    void campoTabla(const Campo& c, int ranura);
    template <class F>
    void escribe(F&& f);

    Carga carga_;
    std::vector<int> arraysTotal_;
    int numero_ = 0;
    int ranura_ = 0;
};

// What the declaration's LISTA14 records say about its result: the
// return's record (the member's for an individual declaration, the family
// record for the joint return), the compensation between spouses and the
// account of the declaration's "BA" record.
struct RegistrosDeclaracion {
    Num cuota;               // CUOTA of the return's record
    std::string fraccionar;  // its FRACCIONAR
    std::string declaceu;    // its DECLACEU
    bool compensa = false;   // declarant or spouse, and the family's SUSPENDE "+"
    Num cuotaOtro;           // with compensation: the other spouse's CUOTA
    std::string cuenta;      // the IBAN without country (22); "" when none
};
RegistrosDeclaracion registrosDeclaracion(Escritor& e);

// A date held as a text "dd-mm-yy"; the empty date when it is none.
Date fechaTexto(std::string_view t);
// A tax number of a text: trimmed, right-aligned with zeros in 9; 9 blanks
// when blank.
std::string nifCeros(std::string_view t);

}  // namespace qdx
