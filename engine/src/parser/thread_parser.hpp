#pragma once
#include <string_view>
#include <vector>

#include "parser/language.hpp"
#include "parser/parse_result.hpp"
#include "model/named_property.hpp"
#include "model/symbol.hpp"

namespace tarvelline::parser {

// The per-thread SymbolParser holders. Each place that parses has its own, so
// a thread doing all three kinds of work owns three independent parsers; each
// is created on its thread's first use and lives until the thread ends.
enum class ThreadParser : std::uint8_t {
    Pass,   // extract_symbols_parallel
    Local,  // parse_file_symbols
    Index,  // the index builder, once per file it parses
};

// Borrows the calling thread's parser of `which` for one parse_symbols call.
// A nested borrow of the same holder is an internal fault (std::logic_error);
// parse_symbols never calls back here, so no input can cause it.
ParseResult<std::vector<model::Symbol>> parse_with_thread_parser(ThreadParser which, std::string_view text, Language language,
                                                          model::SymbolDetail detail = model::SymbolDetail::Full,
                                                          std::vector<model::NamedProperty>* properties = nullptr);

}  // namespace tarvelline::parser
