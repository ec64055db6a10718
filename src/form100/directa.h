// Family-menu options 8 and 9: direct preparation of the current family's
// returns and the review of the PDF step's error files.
//
// Direct preparation writes the form-100 file of each income-tax return of
// the family (the joint return, or every member's return) either for
// Internet filing into \AEAT\100\ or as bridge files for the outside PDF
// step; after bridge files the program ends with exit status 2, and the
// launcher that started it runs PAPELREN.BAT, whose lines hand each file
// to the step.  The step leaves PDF documents in \RENTA14\PDF and, for a
// file it could not take, an error file named after the file's root with
// the extension ".ERR" in the working directory, which option 9 shows.
#pragma once

#include <string>
#include <string_view>

#include "form100/fichero.h"
#include "kit/context.h"

namespace qdx {

// The class text of a TIPDECLAR (12 characters): "ORDINARIA   ",
// "SIMPLIFICADA", "MODELO 104  ", blanks for any other.
std::string textoClase(std::string_view tipdeclar);
// The print status text of a RENIMPRES: "IMPRESA  " when it begins with
// "+", else "PENDIENTE".
std::string textoImpresion(std::string_view renimpres);
// The error file of the PDF step for one return of family `familia`
// (digit 0 the joint return): "100007_1.ERR".
std::string ficheroErrores(int familia, int digito);

// IMPRDIRE: option 8 until "-"; "1" income tax (IMPDIRRE), "2" wealth tax
// (IMPDIRPA, called by name).
void IMPRDIRE(Qdx& q, const EscritoresPagina& escritores);

// IMPDIRRE: the income-tax returns of the current family.  Returns to
// IMPRDIRE, or ends the program (FinPrograma with status 2) after writing
// at least one bridge file.
void IMPDIRRE(Qdx& q, const EscritoresPagina& escritores);

// ENTRAERR: option 9, the error files of the family's returns.
void ENTRAERR(Qdx& q);

}  // namespace qdx
