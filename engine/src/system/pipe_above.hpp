#pragma once
#include "system/unique_fd.hpp"

namespace tarvelline::system {

// A close-on-exec pipe whose two ends are both `lowest` or above: never one of
// the standard descriptors (which a process started with them closed hands out
// first), so that a dup2 onto them in a child, or a write by the program to
// its standard error, never meets the pipe. 0, or the errno of the failure.
int pipe_above(int lowest, UniqueFd& read_end, UniqueFd& write_end);

}  // namespace tarvelline::system
