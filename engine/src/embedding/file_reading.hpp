#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "embedding/embed_error.hpp"

namespace tarvelline::embedding {

// The canonical form of `path` (every link resolved), or Io for `path`.
EmbedResult<std::string> canonical_path(std::string_view path);

// Whether `path` is `root` or lies below it, compared component by component;
// both canonical.
bool path_is_under(std::string_view path, std::string_view root);

// Reads the file at `canonical` (its canonical path, `relative` the part of it
// below the canonical root) as UTF-8 text, opened so that a link planted since
// the path was resolved cannot lead out of the root. Errors name `shown_path`:
// Io when it cannot be opened, is not a regular file, cannot be read or is not
// valid UTF-8; FileTooLarge when it holds more than `max_size` bytes, decided
// from its status before anything is read.
EmbedResult<std::string> read_source_file(std::string_view canonical, std::string_view relative,
                                          std::string_view shown_path, std::uint64_t max_size);

}  // namespace tarvelline::embedding
