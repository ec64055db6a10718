/*
 * Builds run-time field names, translates stored codes, derives a family's declarant digits and
 * finds members in LISTA14. buscaMiembro, buscaMiembroBorrado and recuperaMiembro share one
 * forward scan from the FAMILIA record. The latter two turn off the hiding of deleted records
 * around that scan, and recuperaMiembro then locks and recalls the record found.
 */
#include "families/lista14.h"

#include "platform/num.h"
#include "kit/locks.h"
#include "kit/areas.h"

namespace qdx::lista {

std::string campoHijo(int n, std::string_view sufijo) {
    return "HIJO" + std::to_string(n) + std::string(sufijo);
}

std::string campoOtro(int n, std::string_view sufijo) {
    return "OTRO" + std::to_string(n) + std::string(sufijo);
}

std::string cargaMarcaBor(std::string_view stored) {
    if (stored == " ") return "0";
    if (stored == "+") return "1";
    return std::string(stored);
}

bool declaracionGuardada(std::string_view renimpres) { return Num::val(renimpres) > Num(0); }

bool familiaLibre(std::string_view caracterValor) { return caracterValor == caracter::kLibre; }

std::string digitosDeclarantes(const WorkArea& l) {
    // CONYUCLA "+" with HIJO1CLA and HIJO3CLA "+" gives "012", then '3' and '5': "01235".
    std::string digitos = l.getC("CONYUCLA") == cla::kConRenta ? "012" : "1";
    for (int n = 1; n <= kHijos; ++n)
        if (l.getC(posHijo(n, Hijo::CLA)) == cla::kConRenta) digitos += static_cast<char>('0' + declaHijo(n));
    return digitos;
}

namespace {

// Scans from the FAMILIA record for the member; see buscaMiembro.
bool recorreFamilia(WorkArea& l, std::uint32_t regislis, int declanum) {
    if (regislis == 0) return false;
    l.go(regislis);
    // A record past the end, or one whose DECLANUM is not 0, is no FAMILIA record.
    if (l.eof() || l.getN("DECLANUM") != Num(kFamilia)) return false;
    const Num familia = l.getN("RENTANUM");
    // The scan starts on the FAMILIA record itself, so declanum 0 matches at once.
    for (; !l.eof() && l.getN("RENTANUM") == familia; l.skip())
        if (l.getN("DECLANUM") == Num(declanum)) return true;
    // The cursor goes back to the FAMILIA record, so a failed search never leaves it on another
    // family.
    l.go(regislis);
    return false;
}

}  // namespace

bool buscaMiembro(WorkArea& l, std::uint32_t regislis, int declanum) {
    return recorreFamilia(l, regislis, declanum);
}

std::uint32_t buscaMiembroBorrado(WorkAreas& db, WorkArea& l, std::uint32_t regislis, int declanum) {
    const bool oculta = db.hideDeleted;
    db.hideDeleted = false;
    bool encontrado = false;
    try {
        encontrado = recorreFamilia(l, regislis, declanum);
    } catch (...) {
        // The switch is restored before the exception goes on, just as it is after a normal scan.
        db.hideDeleted = oculta;
        throw;
    }
    db.hideDeleted = oculta;
    return encontrado ? l.numeroRegistro() : 0;
}

std::uint32_t recuperaMiembro(WorkAreas& db, Keyboard& keyboard, std::uint32_t regislis, int declanum) {
    WorkArea& l = db.area(kAreaLista);
    const std::uint32_t reg = buscaMiembroBorrado(db, l, regislis, declanum);
    if (reg == 0) return 0;
    // The caller's selection is kept and put back after the lock and recall.
    const int anterior = db.current;
    db.select(kAreaLista);
    l.go(reg);
    RECLOCK(db, keyboard, kEsperaSinLimite);
    if (l.marcaBorrado()) l.recall();
    db.current = anterior;
    return reg;
}

WorkArea& bloquea(WorkAreas& db, Keyboard& keyboard, std::uint32_t registro) {
    WorkArea& l = db.select(kAreaLista);
    l.go(registro);
    RECLOCK(db, keyboard, kEsperaSinLimite);
    return l;
}

}  // namespace qdx::lista
