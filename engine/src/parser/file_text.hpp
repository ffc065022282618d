#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace tarvelline::parser {

// The whole content of the regular file at `path` if it is valid UTF-8.
// Absent when the path holds a NUL byte, names anything but a regular file,
// or cannot be read; the file may change size while it is read.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace tarvelline::parser
