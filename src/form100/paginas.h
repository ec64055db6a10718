// The pages of form 100 from page 2 on, as tables of blocks and fields run
// by the page interpreter (form100/escritor.h), and page 1, page 20 and
// the payment document, which are code over the same field writer.
#pragma once

#include "form100/escritor.h"
#include "form100/fichero.h"

namespace qdx {

// The table of page n (2 to 19).
const Pagina& paginaRenta(int n);

// The blocks of community c on page 20 (its own values, or zeros and
// blanks when `propia` is false), and the communities of c's group.
std::vector<int> grupoComunidad(int c);
int anchoComunidad(int c);

// Writers with code of their own.
void IMPR1(Qdx& q, HojaRenta& h);
void IMPRRO20(Qdx& q, HojaRenta& h);
void IMPRD(Qdx& q, HojaRenta& h);

}  // namespace qdx
