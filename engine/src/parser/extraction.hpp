#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "parser/symbol.hpp"
#include "scanner/repository.hpp"

namespace tarvelline::parser {

// Fills `content` and `symbols` of every record in one parallel pass on the
// worker pool, the definitions' details as `detail` asks. A record whose file
// cannot be read as UTF-8 is left as it was; one whose language name is
// unknown or refused, or whose parse fails, gets its content and keeps its
// symbols. Nothing is reported.
void extract_symbols_parallel(std::vector<scanner::RepoFile>& files, SymbolDetail detail = SymbolDetail::Full);

// The symbols of one file, its language taken from the path's extension.
// Never fails: an unknown language or any failure gives an empty list.
std::vector<Symbol> parse_file_symbols(const std::filesystem::path& path, std::string_view text);

}  // namespace tarvelline::parser
