#include <string>

#include "kit/context.h"

namespace qdx {

bool editaCircular(Qdx&, std::string&) { return false; }

}  // namespace qdx
