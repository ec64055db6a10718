// Field-entry helpers and hot keys: queuing a field with its pre-condition
// and validation, the help of the message row and the keys it binds, the
// handlers that write an action code or end a reading, and the show-only /
// edit pattern of every entry screen.
#pragma once

#include <string>
#include <string_view>

#include "kit/context.h"

namespace qdx {

// A pre-condition or validation over the shell's context.
using Condicion = std::function<bool(Qdx&)>;

// Queues a field at (row, col) on a variable and shows its value at once.
// An empty mask is the variable's own width.  The field is tagged with
// `nombre` (the name by which it is known, if any).
Entrada& F_GET(Qdx& q, int row, int col, Binding var, std::string mask = {}, Condicion when = {},
               Condicion valid = {}, std::string nombre = {});

// Pre-condition that writes the field's help on row 23 and binds the keys
// the help announces:
//   0 row cleared only; 1 the text ('.' jumps when it says "[.] Salto");
//   2 "En blanco no hay. [.] Salto" + text ('.' jumps);
//   3 "Dato obligatorio" + text ('.' jumps when the text says "[.] Salto");
//   4 "(+) Calculadora" + text ('+' opens the calculator);
//   5 the row-editing keys + text; any other kind: nothing.
// Always true: it never skips a field.
bool F_WHEN(Qdx& q, int kind, std::string_view text);

// Conditions that screens build their entries from: the help of a kind
// (pre-condition), an answer among options (validation), a value that must
// not be blank (validation).  Help texts are given in UTF-8.
Condicion ayuda(int tipo, std::string texto);
Condicion enLista(std::string& v, std::string opciones);
Condicion noVacio(std::string& v);
// A number from `desde` to `hasta`; any other is refused with the reason
// on the message row.
Condicion entre(Num& v, Num desde, Num hasta);
// Unbinds '.', '+' or '-' when the text holds "[.]", "[+]" or "[-]".
bool F_NADA(Qdx& q, std::string_view text);
// Key handler of '.': ends the reading and notes the jump in M_SALTO.
bool F_SALTO(Qdx& q);
// Validation of the first field of an optional row: an empty value clears
// the rectangle of the row and ends its reading.
bool F_NULO(Qdx& q, const Binding& value, int top, int left, int bottom, int right);
// Key handler of '+', '-', '.', Ins (action code into the field being read,
// the reading ends) and PgDn, PgUp (bell, the reading goes on).
bool F_SETMENU(Qdx& q);
// Esc handler of entry screens: MPASA "+" and the reading ends at once.
bool F_ESCAREN(Qdx& q);
// Key handler that keeps the key in M_ULTIMA_T and leaves the field as with
// Enter, through its validation.
bool F_SETKEY(Qdx& q);

// A key handler running one of the helpers above.
KeyHandler manejador(Qdx& q, bool (*f)(Qdx&));
// Binds / unbinds a key.
void bindKey(Qdx& q, int k, bool (*f)(Qdx&));
void unbindKey(Qdx& q, int k);

// How a reading of questions asked one after another ended: its fields
// left as usual, or Up to go back to the question before, or Esc to leave.
enum class FinPregunta { Siguiente, Atras, Salir };
// Reads the queued fields with Up (when `atras`) and Esc ending the
// reading at once: the value typed is kept and its validation does not
// run.  The keys' earlier handlers are back afterwards.
//   F_GET(q, 10, 30, fecha);
//   if (leePregunta(q) == FinPregunta::Atras) ... ask the number again
FinPregunta leePregunta(Qdx& q, bool atras = true);

// The queued group of fields shown only (Modo::Consulta) or read
// (Modo::Edicion).  A reading ended by a handler or a condition closes the
// windows opened since it began.  True when some variable was changed.
bool leerGrupo(Qdx& q, Modo modo);

// The field entry as the settings say: CONFIRMACION on when MMEMCONFIR is
// "+", and a key a field refuses rings the bell only when MMEMAVISO holds
// it, as the messages do.
void entradaSegunAjustes(Qdx& q);

// The cursor's shape for the setting MCURSOR: 1 '_', 2 lower half, 3 full
// block, 4 upper half; any other value is 1.
int formaCursor(const Num& n);

// CONFIRMACION held at one value while the guard lives (off for the
// questions and prompts, where one accepted key ends the answer), then set
// back as the settings say (on when MMEMCONFIR is "+") however the scope
// is left: an answer given, a handler ending the reading, or the input
// closed in the middle of it.
//   {
//       Confirmacion sinConfirmar(q);
//       F_GET(q, 23, 19, respuesta, "#", {}, ...);
//       q.con.entry.read();
//   }
class Confirmacion {
public:
    explicit Confirmacion(Qdx& q, bool activa = false) : q_(q) { q_.con.entry.confirm = activa; }
    ~Confirmacion() { entradaSegunAjustes(q_); }
    Confirmacion(const Confirmacion&) = delete;
    Confirmacion& operator=(const Confirmacion&) = delete;

private:
    Qdx& q_;
};

// True when the value counts as empty: blank text, zero, the empty date,
// false.
bool vacio(const Binding& value);

// A "¿ MARCAR ... ?" question on row 23 (`texto` in UTF-8) with its
// "[ ] [+] Sí / [-] No" at `colOpciones`, after the bell: true for "+".
// It is answered without confirmation whatever the settings say.
bool preguntaMarcar(Qdx& q, std::string_view texto, int colOpciones);

}  // namespace qdx
