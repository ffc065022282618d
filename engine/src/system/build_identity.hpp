#pragma once
#include <string>

namespace tarvelline::system {

// The GNU build ID of the loaded object that holds this code, in lower-case
// hex: the linker derives it from the object's whole content, so any change to
// the code gives another one. Empty when the object carries none. Files that
// only this build may read back (a cache of derived data) are stamped with it.
// Computed once per process; safe from any thread.
const std::string& build_identity();

}  // namespace tarvelline::system
