#include <array>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "kit/fields.h"
#include "kit/settings.h"
#include "kit/windows.h"
#include "listings/mantenimiento.h"
#include "listings/mantenimiento_comun.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr std::string_view kBell = "\x07";

// The variables of the screen while it runs.
struct Configuracion {
    std::string MSUENA;  // "+" bell on, "-" off
};

// A label of the screen at column 11 (UTF-8 text; row 21 from column 35).
struct Rotulo {
    int fila, col;
    const char* texto;
};
constexpr std::array<Rotulo, 16> kRotulos = {{
    {6, 11, "Fecha de Trabajo   : "},
    {7, 11, "Impresión de Listados"},
    {8, 11, "en programa Windows:    ([+] Sí /[-] Impresión en LPT1)"},
    {9, 11, "Ruta\\programa Wind.:"},
    {10, 11, "Comprobar el Estado"},
    {11, 11, "de Impresora LPT1  :    (+/-) En Visualiz./Listados LPT1"},
    {12, 11, "Tamaño de Página   :    (72/66) En Visualiz./Listados LPT1"},
    {13, 11, "Avisos Sonoros     :    (+/-)"},
    {14, 11, "Confirmar Entradas :    (+/-)"},
    {15, 11, "Tipo de Cursor     :    (1='_'/2='▄'/3='█'/4='▀')"},
    {16, 11, "Facturar al Acabar :    (+/-)"},
    {17, 11, "PDF nombre Fichero :    (+/-) Imprime en 1ª página"},
    {18, 11, "PDF Impresión única:    (+/-) Una declaración cada vez 2.7 y 3.5"},
    {19, 11, "PDF Imprimir copia :    (+/-) Copia en impresión directa 1.8"},
    {20, 11, "PDF lengua autonóm.:    (E)spañol-Castellano /(C)atalán"},
    {21, 35, "(G)allego /(V)alenciano"},
}};

constexpr int kColValor = 32;

// A one-character value that only takes some answers: any other is
// refused with the answers it takes on the message row, and the field shows
// again the value it had when the cursor came in.
void unoDe(Qdx& q, int fila, std::string& v, std::string opciones) {
    auto antes = std::make_shared<std::string>(v);
    F_GET(q, fila, kColValor, v, "!",
          [&v, antes](Qdx&) {
              *antes = v;
              return true;
          },
          [&v, antes, opciones](Qdx& k) {
              if (enOpciones(v, opciones)) return true;
              v = *antes;
              return rechazoLetras(k, opciones);
          });
}

// A number that must be one of a few values; any other is refused with
// the values it takes on the message row.
Condicion unNumeroDe(Num& v, std::initializer_list<int> validos) {
    std::vector<int> lista(validos);
    return [&v, lista](Qdx& q) {
        std::vector<std::string> textos;
        for (int n : lista) {
            if (v == Num(n)) return true;
            textos.push_back(std::to_string(n));
        }
        return rechazoValores(q, textos);
    };
}

// Queues every value of the screen in the order of its rows and shows or
// reads them; true when a value was changed.
bool valores(Qdx& q, Configuracion& c, Modo modo) {
    Settings& m = q.mem;
    // The working date dates invoices, letters and listings: it may be
    // changed but not left empty.
    F_GET(q, 6, kColValor, q.MFECHA, {}, {}, [](Qdx& k) {
        return !k.MFECHA.isEmpty() || rechazo(k, cp("¡ FECHA OBLIGATORIA ! Pulse una tecla"));
    });
    unoDe(q, 8, m.MMEMIMPWIN, "+-");
    // The viewer's command keeps its letter case: commands and file names
    // are case-sensitive on this system.
    m.MMEMDIRWIN = padRight(m.MMEMDIRWIN, 39);
    F_GET(q, 9, kColValor, m.MMEMDIRWIN, std::string(39, 'X'));
    unoDe(q, 11, m.MMEMIMPRE, "+-");
    F_GET(q, 12, kColValor, q.MLONG, "99", {}, unNumeroDe(q.MLONG, {72, 66}));
    unoDe(q, 13, c.MSUENA, "+-");
    unoDe(q, 14, m.MMEMCONFIR, "+-");
    F_GET(q, 15, kColValor, q.MCURSOR, "9", {}, unNumeroDe(q.MCURSOR, {1, 2, 3, 4}));
    unoDe(q, 16, m.MMEMFACTUR, "+-");
    unoDe(q, 17, m.MMEMREFER, "+-");
    unoDe(q, 18, m.MMEMSOLO1, "+-");
    unoDe(q, 19, m.MMEMCOPIA, "+-");
    unoDe(q, 20, m.MMEMLENGU, "ECGV");
    return leerGrupo(q, modo);
}

void pantalla(Qdx& q) {
    F_CENTRA(q, 3, 1, 78, " 5.4.- CONFIGURACIONES ");
    for (const Rotulo& r : kRotulos) q.con.screen.write(r.fila, r.col, cp(r.texto));
}

// The changes that take effect when the reading ends with one: page length,
// bell, confirmation, cursor and colours, and the main frame drawn again.
void aplica(Qdx& q, const Configuracion& c) {
    Screen& s = q.con.screen;
    q.mem.MMEMPAGINA = q.MLONG;
    q.mem.MMEMAVISO = c.MSUENA == "+" ? std::string(kBell) : std::string();
    entradaSegunAjustes(q);
    s.setCursorShape(formaCursor(q.MCURSOR));
    applyColourRule(q.mem, q.pantallaColor);
    if (!conColor(q)) s.colours.set("");
    s.clearAll();
    dibujaMarco(q);
    q.MPANTAMENU = s.save(0, 0, Screen::Rows - 1, Screen::Cols - 1);
}

}  // namespace

void marcaSolo1(const DosPaths& rutas, bool solo1) {
    const bool hayPos = dosFileExists(rutas, "RENSOLO1.POS");
    if (solo1 && !hayPos) {
        // The launcher looks only for RENSOLO1.POS: it is made also when the
        // delivered RENSOLO1.NEG is missing.
        if (dosFileExists(rutas, "RENSOLO1.NEG")) dosCopy(rutas, "RENSOLO1.NEG", "RENSOLO1.POS");
        else if (const auto p = rutas.resolve("RENSOLO1.POS")) std::ofstream(*p, std::ios::binary);
    } else if (!solo1 && hayPos) {
        dosErase(rutas, "RENSOLO1.POS");
    }
}

void configuraciones(Qdx& q) {
    Configuracion c;
    c.MSUENA = q.mem.MMEMAVISO == kBell ? "+" : "-";
    q.con.screen.restore(q.MPANTAMENU);
    pantalla(q);
    for (;;) {
        valores(q, c, Modo::Consulta);
        pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar"), " +");
        if (q.MOPCION != "+") break;
        limpiaMensaje(q);
        if (valores(q, c, Modo::Edicion)) {
            aplica(q, c);
            pantalla(q);
        }
    }
    limpiaMensaje(q);
    q.mem.MMEMCURSOR = q.MCURSOR;
    if (!guardaAjustes(q))
        avisoTecla(q, cp("¡ NO SE HA PODIDO GRABAR LA CONFIGURACION ! Pulse una tecla"));
    marcaSolo1(q.rutas, q.mem.MMEMSOLO1 == "+");
}

}  // namespace qdx
