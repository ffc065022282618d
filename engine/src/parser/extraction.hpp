#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "model/symbol.hpp"

namespace tarvelline::parser {

// The symbols of one file, its language taken from the path's extension (and,
// for a ".h" header, from its text: header_language.hpp).
// Never fails: an unknown language or any failure gives an empty list.
std::vector<model::Symbol> parse_file_symbols(const std::filesystem::path& path, std::string_view text);

}  // namespace tarvelline::parser
