// Texts that come from outside the program and reach the user: the
// system's descriptions of its errors (errno, std::error_code), the
// messages of library exceptions and of the file system, and the host's
// file names.  The screen shows code page 850 and speaks Spanish, while
// the system answers in its own language and in UTF-8; every message that
// carries such a text takes it through one of these, so that it reads as
// the rest of the message does.
//
//   fail("No se puede abrir " + systemText(ruta), systemError(errno));
//   avisoTecla(q, cp("¡ ERROR ! ") + exceptionMessage(e));
//
// What leaves the program the other way (a message on stderr once the
// screen is gone) goes back through cp850ToUtf8.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace qdx {

// The description of a system error number, in Spanish and code page 850
// ("permiso denegado" for EACCES); an error without a description of its
// own is "error del sistema" and its number.
std::string systemError(int err);

// The same for an error code: the system's and the generic categories by
// their number, any other category by its own message (systemText).
std::string systemError(const std::error_code& ec);

// A text of the system or of a library (UTF-8, or plain ASCII) in code
// page 850.  A text that is not UTF-8 is taken as already being code page
// 850 (a message the program built itself) and comes back unchanged, so
// that a text passed twice is not spoilt.
std::string systemText(std::string_view text);

// The message of an exception for the user, in code page 850: a file
// system error as its Spanish description and the path it names, any
// other system error by its code, a lack of memory in words, the rest
// through systemText.
std::string exceptionMessage(const std::exception& e);

}  // namespace qdx
