#include "index/builder/reference_words.hpp"

#include <unordered_set>

namespace tarvelline::index {

bool is_language_keyword(std::string_view word) {
    static const std::unordered_set<std::string_view> keywords = {
        "if", "else", "for", "while", "return", "break", "continue", "match", "case", "switch",
        "default", "try", "catch", "throw", "finally", "yield", "await", "async", "new", "in",
        "of", "do", "fn", "function", "def", "class", "struct", "enum", "trait", "interface",
        "type", "impl", "let", "var", "const", "static", "public", "private", "protected", "internal",
        "use", "import", "from", "package", "module", "export", "super", "self", "this", "crate",
        "pub", "mod",
    };
    return keywords.contains(word);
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
        default: return {"//", {}};
    }
}

}  // namespace reference_detail
}  // namespace tarvelline::index
