// The last screen of finishing: the comparison report of the family's
// income-tax returns (each declarant's result, their sum and the joint
// return) and the list of every element the family has entered, on the
// printer or in COMPARA.TXT, which the viewer program then opens.
#pragma once

#include <string>
#include <string_view>

#include "kit/context.h"

namespace qdx {

// The report of the current family: the question, the printer test, the
// report and the element list.
void IMPRCOMP(Qdx& q);

// The section letter of the element list for a stored section code: the
// letter of the section menu, two characters; the stored code itself for a
// code that is no section (a bank account's blank code).
std::string letraApartado(std::string_view apartado);

}  // namespace qdx
