#include "entry/trabajo.h"

#include <algorithm>
#include <array>

#include "platform/cp850.h"
#include "platform/text.h"
#include "kit/fields.h"

namespace qdx {

namespace {

constexpr const char* kMascaraImporte = "9999,999.99";

// Where each amount stands and in which group it is read; [15] and [16]
// have no field (they copy the two flags of the text).
struct CampoImporte {
    int k;
    int fila, col;
    const char* mascara;
    int grupo;
};

constexpr std::array<CampoImporte, 16> kCampos = {{
    {2, 8, 51, kMascaraImporte, 1},
    {4, 8, 67, kMascaraImporte, 1},
    {1, 10, 27, kMascaraImporte, 2},
    {3, 10, 39, kMascaraImporte, 2},
    {14, 10, 51, kMascaraImporte, 2},
    {5, 10, 67, kMascaraImporte, 2},
    {6, 11, 67, kMascaraImporte, 3},
    {18, 12, 67, kMascaraImporte, 3},
    {17, 13, 67, kMascaraImporte, 3},
    {7, 14, 30, kMascaraImporte, 3},
    {8, 14, 55, "99", 3},
    {9, 14, 67, kMascaraImporte, 3},
    {10, 16, 55, kMascaraImporte, 4},
    {11, 17, 55, kMascaraImporte, 4},
    {12, 18, 55, kMascaraImporte, 4},
    {13, 19, 55, kMascaraImporte, 4},
}};

// Rows of the three totals, all at column 67.
constexpr int kColTotal = 67, kFilaIngresos = 15, kFilaGastos = 20, kFilaNeto = 21;

const CampoImporte& campo(int k) {
    return *std::find_if(kCampos.begin(), kCampos.end(), [k](const CampoImporte& c) { return c.k == k; });
}

Num& importe(ContextoElemento& e, int k) { return e.A_ELEMENTO[static_cast<std::size_t>(k - 1)]; }
Num valor(const std::vector<Num>& a, int k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    return i < a.size() ? a[i] : Num(0);
}

void muestra(Qdx& q, int fila, int col, const Num& v, const char* mascara = kMascaraImporte) {
    q.con.screen.write(fila, col, formatMask(v, mascara));
}

void dibujaTotales(Qdx& q, const TotalesTrabajo& t) {
    muestra(q, kFilaIngresos, kColTotal, t.ingresos);
    muestra(q, kFilaGastos, kColTotal, t.gastos);
    muestra(q, kFilaNeto, kColTotal, t.neto);
}

// Text sub-fields of the layout (A_TEXTOELE index + 1).
constexpr int kTexto1 = 1, kTexto2 = 2, kTexto3 = 3, kTexto4 = 4, kTexto5 = 5;

std::string& texto(ContextoElemento& e, int t) { return e.A_TEXTOELE[static_cast<std::size_t>(t - 1)]; }

void colaImporte(Qdx& q, ContextoElemento& e, int k) {
    const CampoImporte& c = campo(k);
    Condicion valida = [&e, k](Qdx& qq) { return F_TRAB(qq, e, k); };
    if (k == 12 || k == 13) {
        const Num limite = k == 12 ? limiteGasto12() : limiteGasto13();
        valida = [&e, k, limite](Qdx& qq) { return importe(e, k) <= limite && F_TRAB(qq, e, k); };
    }
    F_GET(q, c.fila, c.col, importe(e, k), c.mascara, [](Qdx& qq) { return F_WHEN(qq, 4, ""); }, valida);
}

void colaGrupo(Qdx& q, ContextoElemento& e, int grupo) {
    for (const CampoImporte& c : kCampos)
        if (c.grupo == grupo) colaImporte(q, e, c.k);
}

// A one-character flag or key: accepted when it is one of `validos`.
Condicion marca(ContextoElemento& e, int t, std::string validos) {
    return [&e, t, validos = std::move(validos)](Qdx& q) {
        const std::string& v = texto(e, t);
        if (validos.find(v.empty() ? ' ' : v[0]) == std::string::npos) return false;
        return F_TRAB(q, e, -t);
    };
}

Condicion ayuda(const char* utf8) {
    return [t = cp(utf8)](Qdx& q) { return F_WHEN(q, 1, t); };
}

PantallaSeccion construyePantalla() {
    PantallaSeccion p;
    p.apartado = "A ";
    p.importes = kImportesTrabajo;
    p.filaNumero = 5;
    p.colNumero = 12;
    p.resumenSinBlanco = true;
    p.grupos = {
        [](Qdx& q, ContextoElemento& e) {
            F_GET(q, 8, 3, texto(e, kTexto1), "@!", ayuda("En blanco anula"),
                  [&e](Qdx& qq) { return F_ELIMINA(qq, e); });
            F_GET(q, 8, 36, texto(e, kTexto4), "X", ayuda("[+] Prolongación vida laboral"), marca(e, kTexto4, " +"));
            F_GET(q, 8, 42, texto(e, kTexto5), "X", ayuda("[+] Movilidad laboral"), marca(e, kTexto5, " +"));
            F_GET(q, 8, 47, texto(e, kTexto2), "X",
                  ayuda("[1] Pensión Lab./[2] P.Compensa./[3] Alimentos Padres /[4] Otros no Activos"),
                  marca(e, kTexto2, " 1234"));
            colaGrupo(q, e, 1);
        },
        [](Qdx& q, ContextoElemento& e) {
            F_GET(q, 10, 6, texto(e, kTexto3), "@!", [](Qdx& qq) { return F_WHEN(qq, 0, ""); },
                  [&e](Qdx& qq) { return F_TRAB(qq, e, -kTexto3); });
            colaGrupo(q, e, 2);
        },
        [](Qdx& q, ContextoElemento& e) { colaGrupo(q, e, 3); },
        [](Qdx& q, ContextoElemento& e) { colaGrupo(q, e, 4); },
    };
    p.recalcula = [](Qdx& q, ContextoElemento& e) { F_TRAB(q, e, 0); };
    p.totales = [](Qdx& q, ContextoElemento& e) {
        for (const CampoImporte& c : kCampos) {
            if (c.k == 8) continue;  // a percentage adds up to nothing useful
            Num v = valor(e.A_SUM, c.k);
            if (c.k == 12) v = std::min(v, limiteGasto12());
            if (c.k == 13) v = std::min(v, limiteGasto13());
            muestra(q, c.fila, c.col, v, c.mascara);
        }
        dibujaTotales(q, totalesResumenTrabajo(e.A_SUM));
    };
    return p;
}

}  // namespace

Num limiteGasto12() { return Num(500); }
Num limiteGasto13() { return Num(300); }

TotalesTrabajo totalesTrabajo(const std::vector<Num>& a) {
    TotalesTrabajo t;
    t.ingresos = valor(a, 4) + valor(a, 5) + valor(a, 6) + valor(a, 18) + valor(a, 17) - valor(a, 9);
    t.gastos = valor(a, 10) + valor(a, 11) + valor(a, 12) + valor(a, 13);
    t.neto = t.ingresos - t.gastos;
    return t;
}

TotalesTrabajo totalesResumenTrabajo(const std::vector<Num>& suma) {
    std::vector<Num> a = suma;
    a.resize(kImportesTrabajo, Num(0));
    a[11] = std::min(a[11], limiteGasto12());
    a[12] = std::min(a[12], limiteGasto13());
    return totalesTrabajo(a);
}

bool F_TRAB(Qdx& q, ContextoElemento& e, int campoDejado) {
    unbindKey(q, '+');
    if (campoDejado == -kTexto4 || campoDejado == -kTexto5) {
        importe(e, 15) = texto(e, kTexto4) == "+" ? 1 : 0;
        importe(e, 16) = texto(e, kTexto5) == "+" ? 1 : 0;
    } else if (campoDejado < 0) {
        return true;
    }
    if (campoDejado == 1 || campoDejado == 3 || campoDejado == 14) {
        importe(e, 5) = importe(e, 1) + importe(e, 3) - importe(e, 14);
        muestra(q, 10, 67, importe(e, 5));
    }
    if (campoDejado == 7 || campoDejado == 8) {
        importe(e, 9) = round2(importe(e, 7) * importe(e, 8) / Num(100));
        muestra(q, 14, 67, importe(e, 9));
    }
    dibujaTotales(q, totalesTrabajo(e.A_ELEMENTO));
    return true;
}

const PantallaSeccion& pantallaTrabajo() {
    static const PantallaSeccion kPantalla = construyePantalla();
    return kPantalla;
}

void DATOSA(Qdx& q, ContextoElemento& e) { pasoPantalla(q, e, pantallaTrabajo()); }

void registraTrabajo(RutinasPantalla& rutinas) { rutinas["DATOSA"] = DATOSA; }

}  // namespace qdx
