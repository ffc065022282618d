#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelline::index {

// How a changed file changed, as the context expander sees it.
enum class ContextChangeType : std::uint8_t { Added, Modified, Deleted, Renamed };

// What kind of change a changed symbol underwent. SignatureChange,
// TypeDefinitionChange and Deletion can break the symbol's callers.
enum class ChangeClassification : std::uint8_t {
    NewCode,
    SignatureChange,
    TypeDefinitionChange,
    ImplementationChange,
    Deletion,
    FileRename,
    ImportChange,
    DocumentationOnly,
};

bool is_breaking(ChangeClassification c) noexcept;

// What the whole diff text of a modified file says, before the symbol's kind is
// known. `KindRule` leaves the decision to the kind of each symbol.
enum class DiffTextClass : std::uint8_t { SignatureChange, TypeDefinitionChange, ImportChange, DocumentationOnly, KindRule };

// Reads a unified diff text once (linear in its length):
//   - a line that, without its leading spaces, "+" and "-", begins with a type
//     keyword ("class ", "struct ", "enum ", "interface ", "type ", "trait "):
//     TypeDefinitionChange; else one beginning with another declaration keyword
//     ("fn ", "def ", "function ", "func ", "pub fn ", "async fn "): SignatureChange;
//   - else one beginning with an import keyword ("import ", "from ", "require(",
//     "use ", "#include"): ImportChange;
//   - else every "+"/"-" line with text after its marker is blank or a comment
//     ("///", "//!", "/*", "#", three quotes or apostrophes): DocumentationOnly;
//     otherwise KindRule.
// Header and context lines take part in the keyword tests; header lines such as
// "--- a/x.rs" count as changed lines. Prefixes are exact and case-sensitive.
DiffTextClass classify_diff_text(std::string_view diff) noexcept;

// The class of a symbol of a file changed as `type`, whose diff text read as
// `text_class` (nullopt when the file has no diff text), `type_kind` telling
// whether the symbol is a class, struct, interface, trait, enum or type alias.
ChangeClassification classify_change(ContextChangeType type, std::optional<DiffTextClass> text_class,
                                     bool type_kind) noexcept;

}  // namespace tarvelline::index
