#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::model {

enum class SymbolKind : std::uint8_t {
    Function, Method, Class, Interface, Struct, Enum, Constant, Variable,
    Import, Export, TypeAlias, Module, Trait, Macro,
};

// The kind's name as serialised ("Function", "TypeAlias", ...).
std::string_view symbol_kind_name(SymbolKind kind);

enum class Visibility : std::uint8_t { Public, Private, Protected, Internal };

// "Public", "Private", "Protected" or "Internal".
std::string_view visibility_name(Visibility v);

// "public", "private", "protected" or "internal", as query results and chunk
// dicts show it.
std::string_view visibility_label(Visibility v) noexcept;

// How much of each definition extraction fills in: everything, or only what
// places it (name, kind and lines; imports are whole either way), which spares
// the walks that gather signatures, comments, parents, visibility, calls and
// base types.
enum class SymbolDetail : std::uint8_t { Full, Outline };

struct Symbol {
    std::string name;
    SymbolKind kind = SymbolKind::Function;
    std::optional<std::string> signature;
    std::optional<std::string> docstring;
    std::uint32_t start_line = 0;
    std::uint32_t end_line = 0;
    std::uint32_t references = 0;
    float importance = 0.5f;
    std::optional<std::string> parent;
    Visibility visibility = Visibility::Public;
    std::vector<std::string> calls;
    std::optional<std::string> extends;
    std::vector<std::string> implements;
    // Rust and C++ functions and methods: the names a qualified call may write
    // just before the name (`Type::name`, `module::name`), nearest first: a C++
    // definition's own qualifier, then the type of the impl block, the trait,
    // class or struct it is written in, and the modules or namespaces around
    // it. Empty elsewhere; not serialised.
    std::vector<std::string> qualifiers;
    // How many of the last qualifiers name modules or namespaces; the others name types.
    std::uint32_t module_qualifiers = 0;
    // Byte offsets of the definition in the parsed text, the end exclusive;
    // both 0 when unknown. They let a view of a very long line keep the
    // symbol's own bytes (text/line_excerpt.hpp).
    std::uint32_t start_byte = 0;
    std::uint32_t end_byte = 0;
};

}  // namespace tarvelline::model
