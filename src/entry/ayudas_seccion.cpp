/*
 * Helpers shared by the section screens: a text-option check, the row-5 header, percentages
 * rounded to cents, and conversion of an index between number and text.
 */
#include "entry/ayudas_seccion.h"

#include "platform/text.h"

namespace qdx {

Condicion opcionTexto(ContextoElemento& e, int t, std::string validos, Condicion despues) {
    // Captures e by reference, so the element must outlive the condition.
    return [&e, t, validos = std::move(validos), despues = std::move(despues)](Qdx& q) {
        const std::string& v = e.texto(t);
        // An empty sub-field is checked as a blank, so " +" accepts it.
        if (validos.find(v.empty() ? ' ' : v[0]) == std::string::npos) return false;
        return !despues || despues(q);
    };
}

void cabeceraElemento(Qdx& q) {
    q.con.screen.clear(5, 1, 5, 78);
    q.con.screen.write(5, 1, "ELEMENTO: ");
}

Num porcentaje(const Num& x, const Num& p) { return round2(x * p / Num(100)); }

Num valorIndice(std::string_view texto) {
    Num v = Num::val(trim(texto));
    return v.isZero() ? Num(1) : v;
}

std::string textoIndice(const Num& v) { return v.str(4, 2); }

}  // namespace qdx
