#pragma once
#include <string>
#include <vector>

#include "parser/symbol.hpp"

namespace tarvelline::embedding {

// Topic labels of a code symbol ("async", "http", "database", ...) from 21
// keyword rules over its name (as is and lower-cased) and its signature only.
// Each tag at most once, in rule order; possibly none. Pure; never fails.
std::vector<std::string> semantic_tags(const parser::Symbol& symbol);

}  // namespace tarvelline::embedding
