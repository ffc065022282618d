/*
 * Names the index's stored enums and maps them to and from the parser's enums. The name tables are
 * indexed by enum position, which is also the stored value, so their order must follow the enum
 * declarations. The conversions go case by case by name, so the two enums' orders need not agree.
 * KeyedTextHash forwards to text::keyed_text_hash for the lookup maps and the name table.
 */
#include "index/types.hpp"

#include "text/text_ids.hpp"

namespace tarvelline::index {

std::size_t KeyedTextHash::operator()(std::string_view text) const {
    return static_cast<std::size_t>(text::keyed_text_hash(text));
}

std::string_view index_symbol_kind_name(IndexSymbolKind kind) {
    // The table has kIndexSymbolKindCount entries, and index_kind_name bounds raw stored values
    // before calling here.
    static constexpr std::string_view kNames[kIndexSymbolKindCount] = {
        "function", "method", "class", "struct", "interface", "trait", "enum",
        "constant", "variable", "module", "import", "export", "type_alias", "macro",
    };
    // The enum's position is the stored value, so this cast is the whole lookup.
    return kNames[static_cast<std::size_t>(kind)];
}

std::string_view index_language_name(IndexLanguage language) {
    // The order matches IndexLanguage, with "unknown" last at position 21.
    static constexpr std::string_view kNames[kIndexLanguageCount] = {
        "rust", "python", "javascript", "typescript", "go", "java", "c", "cpp",
        "csharp", "ruby", "bash", "php", "kotlin", "swift", "scala", "haskell",
        "elixir", "clojure", "ocaml", "lua", "r", "unknown",
    };
    return kNames[static_cast<std::size_t>(language)];
}

IndexSymbolKind index_symbol_kind_of(parser::SymbolKind kind) {
    using K = parser::SymbolKind;
    // Each kind is mapped by name rather than by numeric cast.
    switch (kind) {
        case K::Function: return IndexSymbolKind::Function;
        case K::Method: return IndexSymbolKind::Method;
        case K::Class: return IndexSymbolKind::Class;
        case K::Interface: return IndexSymbolKind::Interface;
        case K::Struct: return IndexSymbolKind::Struct;
        case K::Enum: return IndexSymbolKind::Enum;
        case K::Constant: return IndexSymbolKind::Constant;
        case K::Variable: return IndexSymbolKind::Variable;
        case K::Import: return IndexSymbolKind::Import;
        case K::Export: return IndexSymbolKind::Export;
        case K::TypeAlias: return IndexSymbolKind::TypeAlias;
        case K::Module: return IndexSymbolKind::Module;
        case K::Trait: return IndexSymbolKind::Trait;
        case K::Macro: return IndexSymbolKind::Macro;
    }
    // This is reached only for a value outside the named enumerators, which becomes Function.
    return IndexSymbolKind::Function;
}

std::optional<parser::Language> parser_language_of(IndexLanguage language) {
    using L = parser::Language;
    switch (language) {
        case IndexLanguage::Rust: return L::Rust;
        case IndexLanguage::Python: return L::Python;
        case IndexLanguage::JavaScript: return L::JavaScript;
        case IndexLanguage::TypeScript: return L::TypeScript;
        case IndexLanguage::Go: return L::Go;
        case IndexLanguage::Java: return L::Java;
        case IndexLanguage::C: return L::C;
        case IndexLanguage::Cpp: return L::Cpp;
        case IndexLanguage::CSharp: return L::CSharp;
        case IndexLanguage::Ruby: return L::Ruby;
        case IndexLanguage::Bash: return L::Bash;
        case IndexLanguage::Php: return L::PHP;
        case IndexLanguage::Kotlin: return L::Kotlin;
        case IndexLanguage::Swift: return L::Swift;
        case IndexLanguage::Scala: return L::Scala;
        case IndexLanguage::Haskell: return L::Haskell;
        case IndexLanguage::Elixir: return L::Elixir;
        case IndexLanguage::Clojure: return L::Clojure;
        case IndexLanguage::OCaml: return L::OCaml;
        case IndexLanguage::Lua: return L::Lua;
        case IndexLanguage::R: return L::R;
        // Unknown has no parser language, so callers get nothing instead of a guess.
        case IndexLanguage::Unknown: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tarvelline::index
