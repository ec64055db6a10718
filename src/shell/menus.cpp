/*
 * Runs the program's menus, each held as data: a title, the screen row and text of each option,
 * and the answers F_OPCION accepts. muestraMenu redraws the saved empty frame (MPANTAMENU, which
 * must already hold it) and writes one menu on it. menuPrincipal sends its answers to the family
 * loop, to a print routine or to a sub-menu. In the family loop a prompt picks the family, then
 * the family menu checks each answer against the FAMILIA record's ELEDECLAR and PATIMPRES before
 * calling its routine. After each routine the list area is selected again, so the next pass starts
 * on it.
 */
#include "shell/menus.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/cp850.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/rutinas.h"
#include "shell/title.h"
#include "kit/windows.h"
#include "shell/qdx.h"

namespace qdx {

namespace {

// One menu line: the screen row; muestraMenu always writes it at column 18.
struct Opcion {
    int fila;
    const char* texto;  // UTF-8, shown in code page 850
};

// A menu: its title, its options and the answers it accepts.
struct Menu {
    const char* titulo;
    std::vector<Opcion> opciones;
    // Answers F_OPCION accepts, "-" included; an option can be shown and still be missing here.
    const char* respuestas;
};

// No title of its own: menuPrincipal builds it from q.MVERSION.
const Menu kPrincipal = {nullptr,
                         {{8, "[1] Preparar Declaraciones"},
                          {10, "[2] Imprimir Rentas"},
                          {12, "[3] Imprimir Patrimonios"},
                          {14, "[4] Listados Informativos"},
                          {16, "[5] Mantenimiento de Ficheros"},
                          {18, "[6] Utilidades Despacho"}},
                         "123456-"};

const Menu kFamilia = {" 1.- PREPARAR DECLARACIONES ",
                       {{5, "[1] Datos de Carátula"},
                        {7, "[2] Datos de Renta"},
                        {9, "[3] Datos de Patrimonio"},
                        {11, "[4] Acabar Declaraciones"},
                        {13, "[5] Visualizar Renta"},
                        {15, "[6] Visualizar Patrimonio"},
                        {17, "[7] Visualizar Estadística"},
                        {19, "[8] Impresión/Preparación Directa"},
                        {21, "[9] Visualizar Errores PDF"}},
                       "12345689-"};

const Menu kListados = {" 4.- LISTADOS INFORMATIVOS ",
                        {{6, "[1] De Declaraciones Inacabadas"},
                         {8, "[2] De Rentas Pendientes de Imprimir"},
                         {10, "[3] Sin uso"},
                         {12, "[4] De Rentas Impresas"},
                         {14, "[5] Sin uso"},
                         {16, "[6] Total de Declarantes"},
                         {18, "[7] De Partidas Pendientes de Aplicar (Desactivado)"},
                         {20, "[8] Para Solicitud de Datos 2015      (Desactivado)"}},
                        "1246-"};

const Menu kMantenimiento = {" 5.- MANTENIMIENTO DE FICHEROS ",
                             {{8, "[1] Restaurar Indices"},
                              {10, "[2] Recuperar Cabeceras de 2013"},
                              {12, "[3] Eliminar una Declaración"},
                              {14, "[4] Configuraciones"}},
                             "1234-"};

const Menu kDespacho = {" 6.- UTILIDADES DESPACHO ",
                        {{8, "[1] Modificar Cabecera Impresos"},
                         {10, "[2] Facturación Automática"},
                         {12, "[3] Editar Circulares"},
                         {14, "[4] Listado de Facturas"},
                         {16, "[5] Imprimir Facturas"},
                         {18, "[6] Imprimir Circulares"},
                         {20, "[7] Imprimir Etiquetas"}},
                        "1234567-"};

// Routine of each family-menu answer.  Each operation keeps its own output
// mode (kit/salida.h), which starts on the screen: 5, 6 and 8 begin there.
struct RutinaFamilia {
    char opcion;
    const char* rutina;
};
// Each answer appears once, so the loop in bucleFamilia calls at most one routine.
constexpr RutinaFamilia kRutinasFamilia[] = {
    {'1', "ENTRACAR"}, {'2', "ENTRAREN"}, {'3', "ENTRAPAT"}, {'4', "ENTRAACA"},
    {'5', "ENTRAVIS"}, {'6', "ENTVISPA"}, {'8', "IMPRDIRE"}, {'9', "ENTRAERR"},
};

// The family menu's refusals, tested in this order; the first that holds
// refuses the answer.
struct Rechazo {
    char opcion;
    bool (*condicion)(std::string_view ele, std::string_view pat);
    const char* mensaje;
};
// For option '5', a blank ELEDECLAR (" ") matches the first row, so it gives "RENTA INACABADA"
// rather than "SIN ACTIVAR". Option '4' is refused only when ELEDECLAR is "0" and PATIMPRES also
// starts with '0'.
const Rechazo kRechazos[] = {
    {'5', [](std::string_view e, std::string_view) { return e == " "; }, " ¡ RENTA INACABADA !"},
    {'6', [](std::string_view, std::string_view p) { return p == "  "; }, " ¡ PATRIMONIO INACABADO !"},
    {'5', [](std::string_view e, std::string_view) { return e == "0"; }, " ¡ RENTA SIN ACTIVAR !      "},
    // The error files of a return never activated: there is none to show.
    {'9', [](std::string_view e, std::string_view) { return e == "0"; }, " ¡ RENTA SIN ACTIVAR !      "},
    {'6', [](std::string_view, std::string_view p) { return !p.empty() && p[0] == '0'; },
     " ¡ PATRIMONIO SIN ACTIVAR ! "},
    {'4', [](std::string_view e, std::string_view p) { return e == "0" && !p.empty() && p[0] == '0'; },
     " ¡ SIN ACTIVAR DATOS ECONOMICOS !"},
};

// Restores the empty frame and writes the menu's title and options.
void muestraMenu(Qdx& q, const Menu& m, const std::string& titulo) {
    q.con.screen.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, titulo);
    // cp turns the UTF-8 text into code page 850 bytes for the screen.
    for (const auto& o : m.opciones) q.con.screen.write(o.fila, 18, cp(o.texto));
}

void seleccionaFamilias(Qdx& q) { q.db.select(kAreaLista); }

// A sub-menu of the main menu until "-".
void subMenu(Qdx& q, const Menu& m, const char* rutina, bool limpiaFila23) {
    // A copy, so the optional fifth option never changes the shared constant.
    Menu menu = m;
    std::string respuestas = m.respuestas;
    // Compared by address: only the maintenance menu gains option 5, and only when MMEMIMPOR is
    // "+". Its answers are widened to match.
    if (&m == &kMantenimiento && q.mem.MMEMIMPOR == "+") {
        menu.opciones.push_back({16, "[5] Importar Ficheros"});
        respuestas = "12345-";
    }
    for (;;) {
        muestraMenu(q, menu, cp(menu.titulo));
        // The loop ends only when F_OPCION returns false; every accepted answer calls the same
        // routine.
        if (!F_OPCION(q, respuestas)) return;
        q.MMENSAJE.clear();
        q.con.screen.restore(q.MPANTAMENU);
        // True only for the listings menu.
        if (limpiaFila23) limpiaMensaje(q);
        llama(q, rutina);
        seleccionaFamilias(q);
    }
}

void limpiaFamilia(Qdx& q) {
    q.familia.limpia();
    seleccionaFamilias(q);
}

}  // namespace

// Walks kRechazos in table order and returns the first matching message in code page 850. Example:
// option '9' with ELEDECLAR "0" gives " ¡ RENTA SIN ACTIVAR !". Empty means the answer goes on.
std::string rechazoFamilia(char opcion, std::string_view eledeclar, std::string_view patimpres) {
    for (const auto& r : kRechazos)
        if (r.opcion == opcion && r.condicion(eledeclar, patimpres)) return cp(r.mensaje);
    return {};
}

bool confirmaSalida(Qdx& q) {
    titulo(q);
    dibujaMarco(q);
    F_CENTRA(q, 3, 1, 78, " SALIR DEL PROGRAMA ");
    // The answers pregunta accepts; the one given is read back from MOPCION.
    q.MMENU = "+-";
    pregunta(q, cp("¿ SEGURO ?    [ ]  [+] Sí / [-] Volver al Menú"), q.MMENU);
    return q.MOPCION == "+";
}

void bucleFamilia(Qdx& q) {
    q.familia.limpia();
    for (;;) {
        q.MOPCION = "1";
        {
            // The prompt offers again the number of the family just left.
            const Num ofrecido = q.familia.MNUMERO;
            // limpia clears MNUMERO as well, so it is saved first and put back after.
            q.familia.limpia();
            q.familia.MNUMERO = ofrecido;
        }
        q.MMENSAJE = "(+) Alta ";
        q.con.screen.restore(q.MPANTAMENU);
        F_CENTRA(q, 3, 1, 78, kFamilia.titulo);
        // The prompt left with "-" goes back to the main menu; so does a run
        // that has no prompt registered.
        if (!q.F_RENTA || !q.F_RENTA(q)) {
            q.MMENSAJE.clear();
            seleccionaFamilias(q);
            return;
        }
        // After the prompt, a family number of 999 goes straight to ENTRACAR. If that leaves
        // MNUMERO at 0, the loop returns to the prompt without opening the family menu.
        if (q.familia.MNUMERO == Num(999)) {
            llama(q, "ENTRACAR");
            if (q.familia.MNUMERO == Num(0)) {
                q.MMENSAJE.clear();
                continue;
            }
        }
        q.MMENSAJE.clear();
        for (;;) {
            muestraMenu(q, kFamilia, kFamilia.titulo);
            lineaFamilia(q);
            // Its result is ignored. An empty MOPCION becomes ' ', which matches no refusal and no
            // routine, so the menu is just drawn again.
            F_OPCION(q, kFamilia.respuestas);
            q.MMENSAJE.clear();
            const char op = q.MOPCION.empty() ? ' ' : q.MOPCION[0];
            if (op == '-') {
                // Releases the family record before the prompt is shown again.
                liberaFamilia(q);
                break;
            }
            WorkArea& l = q.db.select(kAreaLista);
            // Positions the list area on the chosen family's record, so ELEDECLAR and PATIMPRES
            // are that family's values.
            l.go(q.familia.MREGISLIS);
            q.MMENSAJE = rechazoFamilia(op, l.getC("ELEDECLAR"), l.getC("PATIMPRES"));
            // A refused answer leaves its message in MMENSAJE and redraws the menu without calling
            // any routine.
            if (!q.MMENSAJE.empty()) continue;
            q.con.screen.restore(q.MPANTAMENU);
            lineaFamilia(q);
            for (const auto& r : kRutinasFamilia) {
                if (r.opcion != op) continue;
                llama(q, r.rutina);
            }
            seleccionaFamilias(q);
        }
    }
}

void menuPrincipal(Qdx& q) {
    for (;;) {
        avisaReparaciones(q);
        muestraMenu(q, kPrincipal, " MENU DE " + q.MVERSION + "-14 ");
        F_OPCION(q, kPrincipal.respuestas);
        // An empty answer falls to default and the menu is drawn again.
        switch (q.MOPCION.empty() ? ' ' : q.MOPCION[0]) {
            case '-':
                if (confirmaSalida(q)) {
                    aviso(q);
                    limpiaMensaje(q);
                    // Kept in q.despedida as well as written on row 23.
                    q.despedida = "Salida de " + q.MVERSION + cp("-14. Gracias por su utilización");
                    q.con.screen.write(23, 4, q.despedida);
                    q.con.keyboard.present();
                    return;
                }
                // A declined exit goes back to the main menu.
                break;
            case '1': bucleFamilia(q); break;
            case '2':
                limpiaFamilia(q);
                llama(q, "ENTRAIMP");
                seleccionaFamilias(q);
                break;
            case '3':
                limpiaFamilia(q);
                llama(q, "ENTIMPPA");
                seleccionaFamilias(q);
                break;
            case '4': subMenu(q, kListados, "ENTRALIS", true); break;
            case '5': subMenu(q, kMantenimiento, "ENTRAMAN", false); break;
            case '6': subMenu(q, kDespacho, "ENTRADES", false); break;
            default: break;
        }
    }
}

}  // namespace qdx
