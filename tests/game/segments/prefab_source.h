// test support: a prefab source of prefabgen's language compiled to its descriptor bytes
#pragma once
#include <string>

namespace morva_test {

// The descriptor bytes of the source; a source that does not compile fails the test and
// gives no bytes.
std::string compile_prefab_source(const std::string& source);

}  // namespace morva_test
