// Cover data of a family, screen 1: tax period, declarant, address,
// wealth-tax obligation, allocation of quota and spouse, with the person
// window, the code windows, the save that creates, recalls or deletes the
// declarant's and the spouse's records, and the allocation of a new family
// number under the lock of RENTEXTO record 1.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date.h"
#include "platform/num.h"
#include "kit/context.h"

namespace qdx {

// The working copy of a family's cover while its screens are shown: the
// person arrays and the fields of the FAMILIA record.  Arrays are indexed
// from 1 as the persons are numbered (cell 0 is not used): persons 1
// declarant, 2 spouse, 3-8 children 1-6, 9-12 other relatives 1-4.
struct Caratula {
    Caratula();

    // Persons 1-8.
    std::vector<std::string> A_SEXO, A_PAIS, A_CAMB, A_PRIM, A_RECT, A_CERT, A_BORR;
    // Persons 1-12.
    std::vector<Date> A_NACI;
    // Children 1-6 in cells 1-6, relatives 1-4 in cells 7-10.
    std::vector<Date> A_ADOP, A_FALL;
    // Relatives 1-4.
    std::vector<std::string> A_NIVE;

    Date MPERIODO, MINICIO;
    Num MCOMUNFAM = 0, MCOMUNCON = 0;
    std::string MREGIMMAT = " ";
    std::string MCODIGVIA, MNOMBRVIA, MCAMBIVIA, MNUMERVIA, MESCALVIA, MPISOVIA, MPUERTVIA;
    std::string MTELEFONO, MCODIGPOS, MMUNIC, MPROVI;
    std::string MDECLACLA, MDECLADNI, MDECLANOM, MDECLADIS, MDECLACEU, MDECLAEXT, MDECLAASI;
    Num MDECLAANO = 0;
    std::string MCONYUCLA, MCONYUDNI, MCONYUNOM, MCONYUDIS, MCONYUCEU;
    Num MCONYUANO = 0;
    std::string MDELEG, MADMIN, MCODIGADM;  // carried as loaded
    std::string MELEDECLAR = " ", MPATIMPRES = " ";

    // Shown only (Consulta) or read (Edicion).
    Modo modo = Modo::Consulta;
    // The pass was left with Esc: nothing is saved.
    bool escapado = false;

    // The number typed at the allocation question and the last refusal.
    Num MNUMERONUE = 0;
    std::string rechazo;
};

// Cover screen 2, run after screen 1 (in view mode) with the same working
// copy.  Empty until that screen is built.
using PantallaCaratula = std::function<void(Qdx&, Caratula&)>;

// Option 1 of the family menu, and '+' at the family prompt (MNUMERO 999):
// the cover screens of the current family.  For a new family MNUMERO is
// afterwards the allocated number, or 0 when none was allocated.
void ENTRACAR(Qdx& q, const PantallaCaratula& datos11 = {});

// Cover screen 1 over the working copy; called by ENTRACAR.
void DATOS1(Qdx& q, Caratula& c, const PantallaCaratula& datos11 = {});

// Loads the working copy from the FAMILIA record MREGISLIS (existing
// family) or with the values of a new family (MNUMERO 999).
void cargaCaratula(Qdx& q, Caratula& c);

// The save of screen 1 (allocation of the number first for a new family).
// False when the allocation was left with '-': nothing was written.
bool grabaCaratula(Qdx& q, Caratula& c);

// The last step of a cover save: ELEDECLAR and PATIMPRES of the FAMILIA
// record MREGISLIS from the working copy (under its lock), then written
// data forced to disk when the setting MMEMDOS is "-".
void grabaEstadosFamilia(Qdx& q, const Caratula& c);

// Allocation of a new family number under the lock of RENTEXTO record 1:
// asks "Alta Número" until a number is taken (true: MNUMERO, MREGISLIS and
// the new FAMILIA record, reserved with "R ") or the user leaves with '-'.
bool asignaNumero(Qdx& q, Caratula& c);

// The person window of person 1-12 (name shown, relation code "DEC", "CON"
// or the relative's code: "5" has no adoption or death dates).
bool F_ADICIO(Qdx& q, Caratula& c, int persona, std::string_view nombre, std::string_view relacion);
// F_ADICIO in edit mode only; an Esc in it ends the screen's pass, as an
// Esc in a group of fields does.
void ventanaPersona(Qdx& q, Caratula& c, int persona, std::string_view nombre, std::string_view relacion);

// The community window beside column `columna`; closed by the field's
// validation.
bool F_COMUNI(Qdx& q, int columna);
// The relation-code window: kind 1 children, kind 2 other relatives.
bool F_FAMILIAR(Qdx& q, int tipo);

// One character of a stored code, kept only when it is one of `codigos`,
// else a blank.
std::string codigo(std::string_view v, std::string_view codigos);

// Writes person `persona`'s data (1-8) into the block and country of person
// `destino` (1-8) of the current record of the family table: 1 and 2 the
// couple's blocks, 3-8 the children's blocks of the FAMILIA record.
void escribePersona(WorkArea& l, const Caratula& c, int destino, int persona);

// Empties person `persona`'s data (1-8) in the working copy.
void blanqueaPersona(Caratula& c, int persona);

}  // namespace qdx
