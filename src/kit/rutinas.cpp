#include "kit/rutinas.h"

#include <exception>

#include "platform/cp850.h"
#include "platform/systemtext.h"
#include "kit/windows.h"

namespace qdx {

void registraRutina(Qdx& q, const std::string& nombre, std::function<void(Qdx&)> rutina) {
    q.rutinas[nombre] = std::move(rutina);
}

bool existeRutina(const Qdx& q, const std::string& nombre) {
    auto it = q.rutinas.find(nombre);
    return it != q.rutinas.end() && it->second;
}

bool llama(Qdx& q, const std::string& nombre) {
    auto it = q.rutinas.find(nombre);
    if (it == q.rutinas.end() || !it->second) {
        avisoTecla(q, cp("¡ OPCION NO DISPONIBLE EN ESTA VERSION !"));
        return false;
    }
    // A copy: the routine may register or replace routines while it runs.
    const auto rutina = it->second;
    const std::size_t ventanas = q.A_VENTANA.size();
    auto teclas = q.con.keyboard.keys();
    try {
        rutina(q);
    } catch (const std::exception& e) {
        // The record locks the routine held go with it: no other station
        // may be kept waiting on a record that nobody is editing.
        q.db.unlockAll();
        q.con.entry.clearGets();
        cierraHasta(q, ventanas);
        q.con.keyboard.setKeys(std::move(teclas));
        avisoTecla(q, cp("¡ ERROR ! ") + exceptionMessage(e), 2);
    }
    return true;
}

}  // namespace qdx
