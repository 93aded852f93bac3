#include "os/exit.h"

#include <unistd.h>

namespace sorn::os {

void exit_now(int code) { ::_exit(code); }

}  // namespace sorn::os
