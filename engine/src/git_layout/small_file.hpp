#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace tarvelline::git_layout {

// Reads at most `limit` bytes of a regular file; nothing when it cannot be
// opened or is no regular file (a FIFO or device is never opened blocking, nor
// read). A file that is longer is cut at its last complete line within the limit.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit);

}  // namespace tarvelline::git_layout
