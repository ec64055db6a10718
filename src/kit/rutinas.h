// Calling a routine of another subsystem by its name.  Each library
// registers its routines in the run's context (Qdx::rutinas) through
// src/registro.h; any screen runs one with llama() without linking to the
// library that defines it.
#pragma once

#include <functional>
#include <string>

#include "kit/context.h"

namespace qdx {

// Registers a routine under its name, replacing any earlier one.
void registraRutina(Qdx& q, const std::string& nombre, std::function<void(Qdx&)> rutina);

// True when a routine of that name is registered.
bool existeRutina(const Qdx& q, const std::string& nombre);

// Runs the routine of that name.  When none is registered, "¡ OPCION NO
// DISPONIBLE EN ESTA VERSION !" is shown on the message row, a key awaited
// and false answered.  A failure inside it (a damaged table or index, a full
// disk) does not end the program: the record locks are released, the
// windows it opened are closed, its key bindings undone, the field queue
// emptied and the reason shown on the message row; after a key the caller
// goes on.
bool llama(Qdx& q, const std::string& nombre);

}  // namespace qdx
