#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/builder/reference_words.hpp"
#include "index/import_extraction.hpp"
#include "index/types.hpp"
#include "model/named_property.hpp"
#include "model/symbol.hpp"

namespace tarvelline::index {

// The names one symbol calls, with how it calls each, in extraction order.
struct SymbolCalls {
    std::uint32_t caller = 0;
    std::vector<model::CalledName> callees;
};

// The names a qualified call may write before one symbol's name, nearest
// first, and how many of the last of them name modules or namespaces
// (model::Symbol::qualifiers, module_qualifiers).
struct SymbolQualifiers {
    std::uint32_t symbol = 0;
    std::vector<std::string> names;
    std::uint32_t modules = 0;

    friend bool operator==(const SymbolQualifiers&, const SymbolQualifiers&) = default;
};

// Where the object of one JavaScript or TypeScript function of an object is
// defined, when that is inside a function (model::Symbol::object_scope).
struct MemberObjectScope {
    std::uint32_t symbol = 0;
    model::ObjectScope scope;

    friend bool operator==(const MemberObjectScope&, const MemberObjectScope&) = default;
};

// The words of a file that may name other symbols (reference_words.hpp),
// each (enclosing symbol, word) pair once, at its first sight in the text:
// resolving a word always gives the same symbol within one file, so these
// pairs give the same reference edges, in the same order, as every sighting.
struct ReferenceWords {
    std::vector<std::string> words;  // distinct, in order of first sight
    std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;  // (enclosing symbol, position in `words`)

    friend bool operator==(const ReferenceWords&, const ReferenceWords&) = default;
};

// A C# type declared `partial`: its position among the file's symbols and
// its full name (model::Symbol::partial_type).
struct PartialType {
    std::uint32_t symbol = 0;
    std::string name;

    friend bool operator==(const PartialType&, const PartialType&) = default;
};

// What the graph needs of one file beyond its index records. Symbol numbers
// are positions among the file's own symbols, so a file's derivations do not
// depend on where it falls in the index.
struct FileDerivations {
    std::vector<SymbolCalls> calls;  // symbols that call anything, in order
    ReferenceWords references;
    std::vector<SymbolQualifiers> qualifiers;  // Rust and C++ symbols that have any, in order
    ImportNames import_names;                  // what the file's imports bind (import_extraction.hpp)
    std::vector<std::uint32_t> trait_opened;   // Rust symbols without `pub` that a trait opens, ascending
    std::vector<std::uint32_t> c_linkage;      // C++ functions with C language linkage, ascending
    // JavaScript and TypeScript object properties named by plain names, by
    // object, then key, then order in the text.
    std::vector<model::NamedProperty> named_properties;
    // JavaScript and TypeScript functions whose object is defined inside a
    // function, ascending.
    std::vector<MemberObjectScope> object_scopes;
    std::vector<PartialType> partial_types;  // C# types declared `partial`, in order
};

// The reference words of `text`, a file of `language` whose symbols (in
// order, with their positions as ids) are `symbols`.
ReferenceWords collect_reference_words(std::string_view text, IndexLanguage language,
                                       std::span<const SymbolLines> symbols);

}  // namespace tarvelline::index
