#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "index/types.hpp"

namespace tarvelline::index {

// One symbol of a file as the reference scan needs it.
struct SymbolLines {
    std::uint32_t id = 0;
    std::uint32_t start_line = 0;
    std::uint32_t end_line = 0;
    std::string_view name;
};

// The 52 keywords that never count as a reference ("if", "self", "fn", ...),
// compared exactly and case-sensitively.
bool is_language_keyword(std::string_view word);

// Calls visit(enclosing symbol id, word) for every word of `text` that may
// name another symbol, in text order. Lines are split at "\n" (a "\r" before
// it dropped) and numbered from 1; a line is passed over when it is blank,
// starts (after leading white space) with the language's comment prefix or
// one of its import prefixes, or lies outside every symbol of `symbols` (the
// file's symbols in id order). The enclosing symbol is the shortest one whose
// lines contain the line, the first in id order among equally short ones.
// Words are runs matching [A-Za-z_][A-Za-z0-9_]*; words shorter than two
// bytes, keywords, and the enclosing symbol's own name on its first line are
// left out.
template <class Visit>
void for_each_reference_word(std::string_view text, IndexLanguage language, std::span<const SymbolLines> symbols,
                             Visit&& visit);

}  // namespace tarvelline::index

#include "index/builder/reference_words_impl.hpp"
