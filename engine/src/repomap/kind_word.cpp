/*
 * Maps each symbol kind to the lower-case word shown in maps and summaries, with TypeAlias
 * reported as "type".
 */
#include "repomap/kind_word.hpp"

namespace tarvelline::repomap {

std::string_view symbol_kind_word(model::SymbolKind kind) {
    using K = model::SymbolKind;
    switch (kind) {
        case K::Function: return "function";
        case K::Method: return "method";
        case K::Class: return "class";
        case K::Interface: return "interface";
        case K::Struct: return "struct";
        case K::Enum: return "enum";
        case K::Constant: return "constant";
        case K::Variable: return "variable";
        case K::Import: return "import";
        case K::Export: return "export";
        case K::TypeAlias: return "type";
        case K::Module: return "module";
        case K::Trait: return "trait";
        case K::Macro: return "macro";
    }
    // Reached when the kind matches no case above, such as a value cast from an out-of-range
    // integer; the word then falls back to "function".
    return "function";
}

}  // namespace tarvelline::repomap
