/*
 * Turns the words for_each_reference_word reports for one file into a list of distinct words and a
 * list of (enclosing symbol, word position) uses, each pair kept once, at its first sighting.
 */
#include "index/builder/file_derivations.hpp"

#include <unordered_map>
#include <unordered_set>

namespace tarvelline::index {

ReferenceWords collect_reference_words(std::string_view text, IndexLanguage language,
                                       std::span<const SymbolLines> symbols) {
    ReferenceWords out;
    // Views into `text`; keyed, as the words could be written to collide.
    std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash, std::equal_to<>> word_ids;
    std::unordered_set<std::uint64_t> seen;
    for_each_reference_word(text, language, symbols, [&](std::uint32_t enclosing, std::string_view word) {
        const auto [it, fresh] = word_ids.try_emplace(word, static_cast<std::uint32_t>(out.words.size()));
        if (fresh) out.words.emplace_back(word);
        // The enclosing symbol fills the high 32 bits and the word position the low ones, so each
        // pair has one key; a repeat sighting adds no use.
        if (seen.insert((std::uint64_t{enclosing} << 32) | it->second).second) {
            out.uses.emplace_back(enclosing, it->second);
        }
    });
    return out;
}

}  // namespace tarvelline::index
