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

// How a function or method calls one name, as the call graph needs it.
struct CalledName {
    std::string name;
    bool bare = false;       // called without a receiver (a path such as `a::f` or `T::f` counts as none)
    bool on_receiver = false;  // called on a receiver (`x.f()`, `x->f()`, `self.f()`)
    // Called on a receiver that `receivers` does not hold (no plain name, such
    // as `self.x.f()`, or past the number kept).
    bool on_other_receiver = false;
    bool builtin = false;    // one of the language's common built-ins, which `calls` leaves out
    // Python, JavaScript, TypeScript and Go: the plain names it is called on
    // (`helpers` in `helpers.f()`), which may name an imported module, and in
    // Python a path of plain names that does (`a.b` in `a.b.f()`); Java:
    // those of a built-in name (`StringUtils` in `StringUtils.isEmpty(s)`),
    // which may name a class. Each once, in first-seen order.
    std::vector<std::string> receivers;

    friend bool operator==(const CalledName&, const CalledName&) = default;
};

// Where the object of a JavaScript or TypeScript function of an object
// (Symbol::qualifiers) is defined: the first and last lines of the innermost
// function around it (for a member assigned to `this`, around the function
// that makes the object), both 0 at the top level of the file; and whether it
// is an object literal that a variable declared in that function holds
// (`var res = { send: function () {} }`), which is that function's own.
struct ObjectScope {
    std::uint32_t start_line = 0;
    std::uint32_t end_line = 0;
    bool local = false;

    bool at_top_level() const { return start_line == 0; }
    friend bool operator==(const ObjectScope&, const ObjectScope&) = default;
};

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
    // Functions and methods: every name of `calls` and each built-in called
    // bare or on a plain name, with how it is called, in first-seen order.
    // Not serialised.
    std::vector<CalledName> called;
    std::optional<std::string> extends;
    std::vector<std::string> implements;
    // Rust and C++ functions and methods: the names a qualified call may write
    // just before the name (`Type::name`, `module::name`), nearest first: a C++
    // definition's own qualifier, then the type of the impl block, the trait,
    // class or struct it is written in, and the modules or namespaces around
    // it. JavaScript and TypeScript functions of an object (assigned to a
    // member, a property of an object literal, assigned to a member of
    // `this`): the object's name, empty when it has none. Empty elsewhere;
    // not serialised.
    std::vector<std::string> qualifiers;
    // How many of the last qualifiers name modules or namespaces; the others name types.
    std::uint32_t module_qualifiers = 0;
    // JavaScript and TypeScript functions of an object with a name: where
    // that object is defined. Not serialised.
    ObjectScope object_scope;
    // Rust functions and methods without `pub` written in a trait or in an
    // impl of one, which are as visible as the trait. Not serialised.
    bool opened_by_trait = false;
    // C++ functions with C language linkage, which C code may call by name:
    // written with `extern "C"` or in an `extern "C"` block, neither members
    // nor static. Not serialised.
    bool c_linkage = false;
    // C# classes, structs and interfaces declared `partial`: the type's full
    // name (its namespaces and the types around it, dot-separated, a generic
    // one's name followed by "`" and its number of type parameters), which
    // every part of the type has. Empty elsewhere; not serialised.
    std::string partial_type;
    // Byte offsets of the definition in the parsed text, the end exclusive;
    // both 0 when unknown. They let a view of a very long line keep the
    // symbol's own bytes (text/line_excerpt.hpp).
    std::uint32_t start_byte = 0;
    std::uint32_t end_byte = 0;
};

}  // namespace tarvelline::model
