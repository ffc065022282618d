#pragma once
#include <vector>

#include "model/repository.hpp"
#include "model/symbol.hpp"

namespace tarvelline::scanner {

// Fills `content` and `symbols` of every record in one parallel pass on the
// worker pool, the definitions' details as `detail` asks. A record whose file cannot be read as UTF-8 is left as it was;
// one whose language name is unknown or refused, or whose parse fails, gets
// its content and keeps its symbols. Nothing is reported.
void extract_symbols_parallel(std::vector<model::RepoFile>& files,
                              model::SymbolDetail detail = model::SymbolDetail::Full);

}  // namespace tarvelline::scanner
