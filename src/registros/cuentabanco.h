// The bank account of a declarant: a RENTA14 record with CLAVE "BA", no
// section and no amounts, whose TEXTO holds the IBAN without its country
// letters in 22 columns (check digits, bank, branch and the account number
// in three parts).  At most one per family and declarant digit (0 the
// couple), found through order 3.  The finishing step edits it; the form
// writers and the wealth return read it.
//
//   WorkArea& r = q.db.area(kAreaRenta14);
//   if (auto c = leeCuentaBanco(r, 7, 1)) iban = "ES" + c->texto();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/workarea.h"

namespace qdx {

inline constexpr std::string_view kClaveCuentaBanco = "BA";
inline constexpr int kLargoCuenta = 22;

// The six parts of the account as the screen enters them.
struct ParteCuenta {
    int columna;  // first column in TEXTO, from 1
    int largo;
};
inline constexpr std::array<ParteCuenta, 6> kPartesCuenta = {{{1, 2}, {3, 4}, {7, 4}, {11, 4}, {15, 4}, {19, 4}}};

struct CuentaBanco {
    // Check digits, bank, branch, account number in three parts; each
    // exactly as wide as its part.
    std::array<std::string, 6> partes;

    // Six blank parts.
    CuentaBanco();
    // The parts taken from a stored TEXTO by the column table (a short
    // text reads as blank-padded).
    static CuentaBanco deTexto(std::string_view texto);
    // The parts joined: the 22 characters stored in TEXTO.
    std::string texto() const;
    // True when every part is blank.
    bool vacia() const;
};

// The record number of the "BA" record of family `familia` and digit
// `digito` (0 when there is none).  The table stands on that record in its
// first order afterwards, whatever happens.
std::uint32_t buscaCuentaBanco(WorkArea& r, int familia, int digito);

// The account of family `familia` and digit `digito` as stored; nothing
// when it has none.  Never writes.
std::optional<CuentaBanco> leeCuentaBanco(WorkArea& r, int familia, int digito);

}  // namespace qdx
