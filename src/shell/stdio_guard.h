#pragma once

namespace sorn {

// Opens /dev/null onto descriptors 0, 1 and 2 where they are closed, so no
// later file takes their numbers; when 2 was closed, diagnostics are
// dropped. Called first thing at start.
void guard_standard_streams();

}  // namespace sorn
