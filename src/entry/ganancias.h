// Capital gains and losses: the screen routine DATOSH of sections "F2",
// "F3", "F4" and "F5" (n = 28).  "F3" (transfers of assets) updates the
// acquisition value with the coefficients of its asset type and year,
// splits the gain at 20-01-2006, abates the earlier part by the years held
// up to 31-12-1994 and keeps the years held; "F2" keeps three small sums;
// "F4" and "F5" are plain lists of amounts.
//
// Dates live in the amounts as day offsets from 01-01-2014 ([17]
// acquisition, [18] transfer).  An empty date is never taken for a year:
// the entry refuses it and the computations below treat it as no date.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "entry/elemento.h"
#include "platform/date.h"

namespace qdx {

inline constexpr int kImportesGanancias = 28;

// The asset types of "F3": line of the " CLAVE DE BIENES " window and the
// short name shown beside the type (UTF-8).
struct TipoBien {
    char tipo;
    const char* linea;
    const char* corto;
};
const std::vector<TipoBien>& tiposBien();

// Update coefficient of an acquisition value: for types 3 and 1 by the
// year of acquisition D (31-12-1994 apart from the rest of 1994; type 3
// bought in 2013 only when its day and month fall on or before the
// transfer's); nothing when the value is not updated (other types, later
// years, an empty date).
std::optional<Num> coeficienteActualizacion(int tipo, const Date& adquisicion, const Date& transmision);

// Years held [19]: 1 when D is not before T, else the years between them
// counted up when D's day and month fall before T's.  29 February counts
// as the day after 28 February in any year.  0 with an empty date.
int aniosTenencia(const Date& adquisicion, const Date& transmision);

// Years from D to 31-12-1994 [20], 0 when none (or D empty).
int aniosHasta1994(const Date& adquisicion);

// The part of a gain generated before 20-01-2006; `a` holds the element's
// amounts ([1] transfer value, [3] updated value, [28] wealth value of
// 2005) and gets [20].
Num parteAnterior2006(int tipo, const Date& adquisicion, const Date& transmision, std::vector<Num>& a);

// The abatement of that part by type and years to 1994.
Num abatimiento(int tipo, const Num& parte, int anios);

// Where the recalculation comes from: the amount left (its k), a date,
// the asset type, or nothing (display).
enum class OrigenIncre { Ninguno, Importe, Fecha, Tipo };

// F_INCRE over the working amounts: false only to refuse [7] or [8] above
// the gain.  `edicion` false shows without recomputing, as the display.
bool calculaIncre(std::vector<Num>& a, std::string_view apartado, int tipo, const Date& adquisicion,
                  const Date& transmision, OrigenIncre origen, int k, bool edicion);

bool F_INCRE(Qdx& q, ContextoElemento& e, OrigenIncre origen, int k = 0);

const PantallaSeccion* pantallaGanancias(std::string_view apartado);
void DATOSH(Qdx& q, ContextoElemento& e);
void registraGanancias(RutinasPantalla& rutinas);

}  // namespace qdx
