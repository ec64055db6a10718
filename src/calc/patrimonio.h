// The wealth-tax return of one member: the totals by class, the class and
// page flags, the base, the quota on the scale, the limit against income
// tax, the deductions, the bonus and the quota to pay.  The operation that
// asks for a wealth calculation owns one (wealth/calcpat.h) and reads the
// results from it right after.  The wealth tax keeps its own obligation flag, apart from the
// income tax's.
#pragma once

#include "calc/liqui.h"
#include "platform/num.h"

#include <string>
#include <string_view>

namespace qdx {

// Cells of A_LIQUIPAT and A_CLAVE by wealth class: 1 A urban ... 22 Q,
// 23 debts, 24 H1.  The cells that are not goods counted in the total.
inline constexpr int kCeldasPatrimonio = 24;
inline constexpr int kCeldaUrbana = 1;        // A, after the main-home exemption
inline constexpr int kCeldaExentaD = 5;       // D (stored "C3"), exempt business assets
inline constexpr int kCeldaExentaH2 = 13;     // H2 (stored "F5"), exempt
inline constexpr int kCeldaUltimoBien = 22;   // Q: cells 1..22 are goods and rights
inline constexpr int kCeldaDeudas = 23;       // DE
inline constexpr int kCeldaExentaH1 = 24;     // H1 (stored "F6"), exempt
// Pages of form 714.
inline constexpr int kPaginasPatrimonio = 10;

// Whether the couple's common items (declarant 0) count, at half, in the
// wealth return of member `digito`: the declarant's and the spouse's, in a
// family whose declarant digits begin with "0".  The calculation adds them
// and the pages list them by this one rule, so a page never lists an item
// its total leaves out (a widow's old common items, the family's digits no
// longer beginning with "0").
inline bool cuentaBienesComunes(std::string_view digitosFamilia, int digito) {
    return digitosFamilia.starts_with('0') && (digito == 1 || digito == 2);
}

struct Patrimonio {
    // ---- Arrays -------------------------------------------------------------
    Cells<Num, kCeldasPatrimonio> A_LIQUIPAT;  // value of each class
    Cells<int, kCeldasPatrimonio> A_CLAVE;     // 1: the class has an item
    Cells<int, kPaginasPatrimonio> A_PAGINAPA; // 1: the page of form 714 has data

    // ---- Set by the caller --------------------------------------------------
    // The family: its number, family record, declarant digits (a leading
    // "0": the couple has common items) and DECLAEXT ("+", "1", "3":
    // non-resident or real obligation), read where the caller keeps it.
    const FamiliaActual* familia = nullptr;
    const FamiliaActual& fam() const { return familiaDelCalculo(familia); }
    std::string MDECLAR;           // the member whose return it is

    // ---- Base -----------------------------------------------------------------
    Num MSUMVIVHAB;                // main homes, with the item's share
    Num MSUMVIVEXE;                // their exempt part, at most 300,000.00
    Num MTOTBIE;                   // goods and rights
    Num MBASIMP;                   // taxable base; may be below 0
    Num MDEDGEN;                   // exempt minimum
    Num MBASLIQ;                   // net base, at least 0
    Num MBIENEXTR;                 // goods abroad, which raise the rate
    int MCATALAN = 0;              // community 1..17, else 0
    bool discapacidad = false;     // community 10 and a disabled member
    // Obligation to file the wealth return: "+" or "-".
    std::string MOBLDEC = "-";

    // ---- Scale ------------------------------------------------------------------
    Num MCUOINT;                   // full quota
    Num M_HASTACUO;                // the bracket's accumulated quota
    Num M_RESTOBAS;                // the base above the bracket's start
    Num M_RESTOCOE;                // the bracket's rate, percent
    Num M_RESTOCUO;                // the quota of that rest

    // ---- Limit, deductions, bonus --------------------------------------------
    Num MTIPMED;                   // average rate, percent
    Num MCUOEXT, MPOREXT, MDEDEXT; // tax paid abroad, its proportional quota, the deduction
    Num MBASCEU, MPORCEU, MDEDCEU; // Ceuta and Melilla base, its quota, the deduction
    Num MCUOIRP, MPATGENER, MPATDIVIR, MBASAHORRO, MCUOAHORRO, MBASENO;  // the limit's inputs
    Num MPARINT;                   // the wealth quota that counts for the limit
    Num MSUMCUO;                   // income quota less savings quota plus MPARINT
    Num MLIMIRP;                   // the limit: 60 % of the income bases
    Num MDEDLIM;                   // the largest reduction: 80 % of the full quota
    Num MDEDEXC;                   // excess over the limit
    Num MDEDEFE;                   // the reduction applied
    Num MCUOEFE;                   // quota after the limit
    Num MCUOMIN;                   // quota before the bonus
    Num MCUOBONIF;                 // community bonus
    Num MCUOING;                   // quota to pay
    Num MBIENCAT, MBIENVAL;        // bonus bases
    std::string MELEDECLAR = " ";  // the family's ELEDECLAR

    // ---- Walk over the items ------------------------------------------------------
    std::string MCLAVE;            // the class being added
    std::string MAMBITO;           // family, declarant and class of the run
    Num M_MUL = 1;                 // the share: 1, or 0.50 for common items

    // What the reading of the tables keeps from one calculation of this
    // operation to its next one.
    AlmacenLectura almacen;
};

}  // namespace qdx
