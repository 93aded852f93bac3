#include "os/exit.h"

#include <cstdlib>

namespace sorn::os {

// No static destructors and no exit handlers; the runtime ends the process
// with ExitProcess.
void exit_now(int code) { std::_Exit(code); }

}  // namespace sorn::os
