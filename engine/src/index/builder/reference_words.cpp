/*
 * Decides which words the reference scan drops as language keywords, and which lines of each
 * language it passes over. The keyword table is built at compile time into buckets by length, so a
 * lookup only compares against keywords of the word's own length. line_filter gives the comment
 * prefix and up to three import prefixes that skipped_line tests against each trimmed line.
 */
#include "index/builder/reference_words.hpp"

#include <array>
#include <iterator>

namespace tarvelline::index {

namespace {

constexpr std::string_view kKeywords[] = {
    "if", "else", "for", "while", "return", "break", "continue", "match", "case", "switch",
    "default", "try", "catch", "throw", "finally", "yield", "await", "async", "new", "in",
    "of", "do", "fn", "function", "def", "class", "struct", "enum", "trait", "interface",
    "type", "impl", "let", "var", "const", "static", "public", "private", "protected", "internal",
    "use", "import", "from", "package", "module", "export", "super", "self", "this", "crate",
    "pub", "mod",
};

// The keywords by length: every word of the scan is checked, and most are
// turned down by their length or first byte without a hash.
struct SameLength {
    // Sixteen slots per length; if one length held more, or a keyword were longer than kLongest,
    // the table's construction would index out of bounds during constant evaluation and fail to
    // compile.
    std::array<std::string_view, 16> words{};
    std::size_t count = 0;
};
// The longest keywords, "interface" and "protected", have nine bytes.
constexpr std::size_t kLongest = 9;
constexpr auto kByLength = [] {
    std::array<SameLength, kLongest + 1> table{};
    for (const std::string_view word : kKeywords) {
        SameLength& same = table[word.size()];
        same.words[same.count++] = word;
    }
    return table;
}();
// Keeps the table in step with the count of 52 that reference_words.hpp states.
static_assert(std::size(kKeywords) == 52);

}  // namespace

bool is_language_keyword(std::string_view word) {
    // The length check comes before indexing kByLength, whose last bucket is kLongest.
    if (word.empty() || word.size() > kLongest) return false;
    const SameLength& same = kByLength[word.size()];
    for (std::size_t i = 0; i < same.count; ++i) {
        // The first bytes are compared before the whole word, so most same-length words are
        // rejected cheaply.
        if (same.words[i][0] == word[0] && same.words[i] == word) return true;
    }
    return false;
}

namespace reference_detail {

LineFilter line_filter(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Rust: return {"//", {"use "}};
        case IndexLanguage::Python: return {"#", {"import ", "from "}};
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript: return {"//", {"import ", "export ", "require("}};
        case IndexLanguage::Go:
        case IndexLanguage::Java: return {"//", {"import "}};
        case IndexLanguage::Ruby:
        case IndexLanguage::Bash:
        case IndexLanguage::R: return {"#", {}};
        case IndexLanguage::Lua: return {"--", {}};
        // Any other language gets "//" comments and no import prefixes.
        default: return {"//", {}};
    }
}

}  // namespace reference_detail
}  // namespace tarvelline::index
