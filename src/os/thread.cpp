/*
 * Runs a callable and turns any exception escaping it into one diagnostic line, answering false
 * instead of rethrowing.
 */
#include "os/thread.h"

#include <exception>
#include <string>

#include "os/diagnostics.h"

namespace sorn::os {

bool run_guarded(std::string_view where, const std::function<void()>& body) {
  std::string fault;
  try {
    body();
    return true;
  } catch (const std::exception& error) {
    fault = error.what();
  } catch (...) {
    fault = "unknown fault";
  }
  eprint_line(std::string(where) + " ended by a fault: " + fault);
  return false;
}

}  // namespace sorn::os
