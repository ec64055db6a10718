// Cover data of a family, screen 2: children, other relatives, the other
// parent of the children and the representative, row by row ('.' skips the
// remaining rows of a block), with the save that creates, recalls or marks
// deleted the records of the children who file a return of their own.
#pragma once

#include <string>
#include <vector>

#include "families/cover1.h"
#include "platform/num.h"
#include "kit/context.h"

namespace qdx {

// The rows of screen 2 while it is shown.  Arrays are indexed from 1 as the
// rows are numbered (cell 0 is not used): children 1-6, relatives 1-4.  The
// personal data of children and relatives live in the person arrays of the
// cover's working copy (children persons 3-8, relatives persons 9-12).
struct Caratula2 {
    Caratula2();

    std::vector<std::string> A_HIJOCLA, A_HIJODNI, A_HIJONOM, A_HIJOPAR, A_HIJOFAM, A_HIJODIS, A_HIJOCON,
        A_HIJOCEU;
    // A_OTROPAR is the relative's relation label, carried as stored.
    std::vector<std::string> A_OTRODNI, A_OTRONOM, A_OTROPAR, A_OTROFAM, A_OTRODIS, A_OTROCON;
    std::vector<Num> A_OTRORED;
    std::string MCUSTODNIF, MCUSTODNOM, MREPRESDNI, MREPRESNOM;
};

// Cover screen 2 over the working copy of screen 1; called by DATOS1 (pass
// it to ENTRACAR or registraCaratula).  Opens in view mode; '+' at the
// question reads the rows, a blank answer then saves.  On every way out
// MMENUDECLA is rebuilt from the FAMILIA record as stored.
void DATOS11(Qdx& q, Caratula& c);

// Loads the rows from the FAMILIA record MREGISLIS (read under its lock).
void cargaCaratula2(Qdx& q, Caratula2& d);

// The save of screen 2: the FAMILIA record's blocks, then each child's
// member record created, recalled or marked deleted, then the family's
// statuses.  A finished return that is not filed yet becomes unfinished.
void grabaCaratula2(Qdx& q, Caratula& c, const Caratula2& d);

// The living-with codes accepted on screen 2: "012-" with a spouse in the
// family (CONYUCLA "+"), else "1-".
std::string codigosConvivencia(const std::string& conyucla);

}  // namespace qdx
