// The family table LISTA14 as the program sees it.
//
// A family (RENTANUM 1-998) is one FAMILIA record (DECLANUM 0) followed by
// one DECLARANTE record per member with a return: 1 the declarant, 2 the
// spouse, 3-8 children 1-6 (digit = child + 2).  The FAMILIA record is
// created first, so a key seek on the family number lands on it, and the
// index keeps equal keys in record order, so a member is found by going to
// the FAMILIA record (MREGISLIS) and scanning forward while RENTANUM is the
// family's.  A member who leaves keeps his record with a deletion mark and
// gets it back, results and status intact, when he returns.
//
// Here: the record roles, the numbered blocks (children, other relatives,
// the person blocks, countries) by position and by the names built at run
// time, the status fields and their codes, the declarant digits of a
// family, and finding or recalling a member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/workarea.h"
#include "kit/areas.h"

namespace qdx::lista {

// ---- The table ---------------------------------------------------------
inline constexpr int kNumeroMinimo = 1;
inline constexpr int kNumeroMaximo = 998;
inline constexpr int kNumeroNuevo = 999;  // the family prompt's "new family"

// True for a family number that can exist (1-998).
inline bool numeroValido(long long n) { return n >= kNumeroMinimo && n <= kNumeroMaximo; }

// ---- Record roles (DECLANUM) ---------------------------------------------
inline constexpr int kFamilia = 0;     // FAMILIA record, also the joint return
inline constexpr int kDeclarante = 1;
inline constexpr int kConyuge = 2;
inline constexpr int kHijos = 6;       // child rows of the FAMILIA record
inline constexpr int kOtros = 4;       // other relatives' rows
// DECLANUM of child n (1-6) with a return of its own.
constexpr int declaHijo(int n) { return n + 2; }
// Child number of a member digit 3-8.
constexpr int hijoDeDecla(int d) { return d - 2; }

// ---- Fields by name, built at run time -----------------------------------
// "HIJO" + n + suffix: campoHijo(3, "DNI") is "HIJO3DNI".
std::string campoHijo(int n, std::string_view sufijo);
// "OTRO" + n + suffix.
std::string campoOtro(int n, std::string_view sufijo);

// ---- Numbered blocks: field positions, counted from 1 --------------------
// Child n (1-6) of the FAMILIA record: 8 fields from 25 + 8n.
enum class Hijo { CLA, DNI, NOM, PAR, FAM, DIS, CON, CEU };
constexpr int posHijo(int n, Hijo c = Hijo::CLA) { return 25 + 8 * n + static_cast<int>(c); }

// Other relative n (1-4): 7 fields from 74 + 7n.
enum class Otro { DNI, NOM, PAR, FAM, DIS, CON, RED };
constexpr int posOtro(int n, Otro c = Otro::DNI) { return 74 + 7 * n + static_cast<int>(c); }

// Person blocks of eight fields: person 1 (the declarant on the FAMILIA and
// declarant records, the member himself on any other member record), person
// 2 (the spouse; on the spouse's record the declarant), and the personal data
// of child n on the FAMILIA record, which adds adoption and death dates.
enum class Persona { SEX, NAC, LIB, CAM, PRI, REC, CER, BOR, ADO, FAL };
inline constexpr int kPersona1 = 109;
inline constexpr int kPersona2 = 117;
constexpr int posPersona1(Persona c) { return kPersona1 + static_cast<int>(c); }
constexpr int posPersona2(Persona c) { return kPersona2 + static_cast<int>(c); }
constexpr int posPersonaHijo(int n, Persona c) { return 115 + 10 * n + static_cast<int>(c); }

// Personal data of relative n (1-4): 4 fields from 181 + 4n.
enum class DatosOtro { NAC, ADO, FAL, NIV };
constexpr int posDatosOtro(int n, DatosOtro c) { return 181 + 4 * n + static_cast<int>(c); }

// Countries of residence (blank = Spain).
inline constexpr int kPaisPersona1 = 241;
inline constexpr int kPaisPersona2 = 242;
constexpr int posPaisHijo(int n) { return 242 + n; }

// The fourth carried person flag turns " " into "0" and "+" into "1" when
// loaded; anything else is kept.
std::string cargaMarcaBor(std::string_view stored);

// ---- Status fields and their codes ---------------------------------------
// ELEDECLAR (FAMILIA): state of the income-tax returns.
namespace ele {
inline constexpr std::string_view kSinActivar = "0";
inline constexpr std::string_view kInacabada = " ";
inline constexpr std::string_view kIndividual = "I";
inline constexpr std::string_view kSeparada = "S";
inline constexpr std::string_view kConjunta = "C";
}  // namespace ele

// RENIMPRES (every return record): print status.  "+" followed by the
// return's class is also "filed"; a value reading as a number of 1 or more
// is a return stored away on a disk by an earlier version.
namespace renimp {
inline constexpr std::string_view kSinMarcar = "  ";
inline constexpr std::string_view kPendiente = "- ";
inline constexpr std::string_view kImpresa = "+ ";
}  // namespace renimp

// PATIMPRES (FAMILIA and members): wealth-tax status; filed is "+" followed
// by the setting MMEMHACI.
namespace patimp {
inline constexpr std::string_view kSinActivar = "0 ";
inline constexpr std::string_view kInacabado = "  ";
inline constexpr std::string_view kPendiente = "- ";
}  // namespace patimp

// CARACTER (FAMILIA): reservation and batch marks.
namespace caracter {
inline constexpr std::string_view kLibre = "  ";
inline constexpr std::string_view kReservada = "R ";
inline constexpr char kLoteRenta = 'I';        // character 1: income-tax batch
inline constexpr char kLotePatrimonio = 'P';   // character 2: wealth-tax batch
inline constexpr char kMarcaReserva = 'R';     // character 1: reserved
}  // namespace caracter

// CONYUCLA and HIJOnCLA: who belongs to the family.
namespace cla {
inline constexpr std::string_view kNo = " ";
inline constexpr std::string_view kConRenta = "+";   // own record, own return
inline constexpr std::string_view kSinRenta = "-";   // child without a return; non-resident spouse
}  // namespace cla

// The return was stored on an external disk by an earlier version: its
// RENIMPRES reads as a number of 1 or more.
bool declaracionGuardada(std::string_view renimpres);

// The family can be chosen: CARACTER is "  ".
bool familiaLibre(std::string_view caracterValor);

// ---- The family's declarant digits (MMENUDECLA) --------------------------
// From the FAMILIA record under the cursor: "1", or "012" when CONYUCLA is
// "+", then n + 2 for each child n = 1..6 whose HIJOnCLA is "+".
std::string digitosDeclarantes(const WorkArea& l);

// ---- Members ---------------------------------------------------------------
// Goes to the FAMILIA record `regislis` and scans forward, while RENTANUM is
// that record's, for the record whose DECLANUM is `declanum` (0 is the
// FAMILIA record itself).  True with that record current.  When it is not
// there, false with the FAMILIA record current again: never a record of
// another family.  Also false when `regislis` is no FAMILIA record.
bool buscaMiembro(WorkArea& l, std::uint32_t regislis, int declanum);

// Like buscaMiembro, with deleted members found too (the hiding switch is
// off for the scan and restored after it).  Answers the record number, or 0.
std::uint32_t buscaMiembroBorrado(WorkAreas& db, WorkArea& l, std::uint32_t regislis, int declanum);

// Brings a member who left the family back: finds its record, deleted or
// not, locks it (waiting as long as another station holds it) and removes
// the deletion mark.  Answers the record number, current and locked, or 0
// when the family has no record for that member (the caller appends one).
std::uint32_t recuperaMiembro(WorkAreas& db, Keyboard& keyboard, std::uint32_t regislis, int declanum);

// Selects LISTA14 and locks its record `registro`, waiting as long as
// another station holds it; the record is re-read once locked.
WorkArea& bloquea(WorkAreas& db, Keyboard& keyboard, std::uint32_t registro);

}  // namespace qdx::lista
