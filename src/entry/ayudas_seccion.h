// Small pieces that the activity, attribution and capital-gain screens
// share: a one-character option of the text, the element header of row 5,
// a percentage rounded to cents and the reading of an index kept as text.
#pragma once

#include <string>
#include <string_view>

#include "entry/elemento.h"
#include "kit/fields.h"

namespace qdx {

// Validation of a text sub-field whose first character must be one of
// `validos` (" +" for a flag); then `despues`, when given.
Condicion opcionTexto(ContextoElemento& e, int t, std::string validos, Condicion despues = {});

// Row 5 cleared and "ELEMENTO: " written at column 1; the framework
// writes the number at column 11.
void cabeceraElemento(Qdx& q);

// p % of x rounded to cents.
Num porcentaje(const Num& x, const Num& p);

// An index kept as text ("1.00", "0.75"): its value, 1 when blank or 0.
Num valorIndice(std::string_view texto);
// The index as the element keeps it: "9.99".
std::string textoIndice(const Num& v);

}  // namespace qdx
