/*
 * Wraps F_GET for the recurring text fields of the deduction and base-reduction screens. Each
 * wrapper binds sub-field t of the element to a position, a mask, a help text and, where one
 * applies, a check.
 */
#include "entry/campos_texto.h"

#include "families/nif.h"
#include "kit/fields.h"

namespace qdx {

void campoPrimero(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto) {
    F_GET(q, fila, col, e.texto(t), "@!", ayuda(1, ayudaTexto), [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
}

void campoNif(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto, std::string mascara) {
    F_GET(q, fila, col, e.texto(t), std::move(mascara), ayuda(1, ayudaTexto),
          [&e, t](Qdx& qq) { return F_NIF(qq, e.texto(t)); });
}

void campoClave(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto,
                std::string opciones) {
    F_GET(q, fila, col, e.texto(t), "X", ayuda(1, ayudaTexto), enLista(e.texto(t), std::move(opciones)));
}

void campoTexto(Qdx& q, ContextoElemento& e, int fila, int col, int t, const char* ayudaTexto, std::string mascara) {
    F_GET(q, fila, col, e.texto(t), std::move(mascara), ayuda(1, ayudaTexto));
}

// Any text that Date::parse rejects yields a default Date.
Date fechaDeTexto(const std::string& texto) { return Date::parse(texto).value_or(Date()); }

}  // namespace qdx
