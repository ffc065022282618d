/*
 * Sorts a modified file's diff text into one class by keyword prefixes, then turns a file's change
 * type, that text class and a symbol's kind into the symbol's ChangeClassification.
 * classify_diff_text gives one verdict for the whole file; classify_change applies it to each
 * symbol and falls back to the kind only when the text leaves the choice to KindRule.
 */
#include "index/change_classification.hpp"

#include <array>

#include "git/text.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

// The trailing space makes each match a whole word: "class Foo" matches, "classes" does not.
constexpr std::array<std::string_view, 6> kTypeKeywords = {"class ", "struct ", "enum ", "interface ", "type ", "trait "};
// The declaration keywords are these six and the type keywords.
constexpr std::array<std::string_view, 6> kOtherDeclarationKeywords = {"fn ",     "def ",    "function ",
                                                                       "func ",   "pub fn ", "async fn "};
// "#include" has no trailing space, so "#include<x>" matches too; it is tested before the comment
// prefixes, so such a line is an import, not a comment.
constexpr std::array<std::string_view, 5> kImportKeywords = {"import ", "from ", "require(", "use ", "#include"};
constexpr std::array<std::string_view, 6> kCommentPrefixes = {"///", "//!", "/*", "#", "\"\"\"", "'''"};

template <std::size_t N>
bool starts_with_any(std::string_view text, const std::array<std::string_view, N>& prefixes) noexcept {
    for (std::string_view p : prefixes) {
        if (text.starts_with(p)) return true;
    }
    return false;
}

// The line without its leading spaces, "+" and "-" characters, in any mix.
std::string_view without_markers(std::string_view line) noexcept {
    // Leading markers in any mix are dropped: "+  -fn x" gives "fn x", and a header "--- a/x.rs"
    // gives "a/x.rs".
    const std::size_t first = line.find_first_not_of(" +-");
    return first == std::string_view::npos ? std::string_view{} : line.substr(first);
}

// A changed line ("+" or "-" and at least one more character) whose text is
// neither blank nor a comment.
bool is_code_change(std::string_view line) noexcept {
    // A lone "+" or "-" is an empty changed line and changes no code.
    if (line.size() < 2 || (line.front() != '+' && line.front() != '-')) return false;
    const std::string_view body = text::trim_white_space(line.substr(1));
    return !body.empty() && !starts_with_any(body, kCommentPrefixes);
}

}  // namespace

bool is_breaking(ChangeClassification c) noexcept {
    return c == ChangeClassification::SignatureChange || c == ChangeClassification::TypeDefinitionChange ||
           c == ChangeClassification::Deletion;
}

DiffTextClass classify_diff_text(std::string_view diff) noexcept {
    bool type_line = false;
    bool declaration_line = false;
    bool import_line = false;
    bool code_change = false;
    git::LineReader lines(diff);
    for (std::string_view line; lines.next(line);) {
        const std::string_view rest = without_markers(line);
        if (starts_with_any(rest, kTypeKeywords)) {
            type_line = true;
            // Leaving early is fine: no later line can raise the class above TypeDefinitionChange.
            break;  // nothing can outrank a type definition
        }
        // These flags only turn on, so one matching line anywhere sets the class whatever follows.
        declaration_line = declaration_line || starts_with_any(rest, kOtherDeclarationKeywords);
        import_line = import_line || starts_with_any(rest, kImportKeywords);
        code_change = code_change || is_code_change(line);
    }
    if (type_line) return DiffTextClass::TypeDefinitionChange;
    if (declaration_line) return DiffTextClass::SignatureChange;
    if (import_line) return DiffTextClass::ImportChange;
    // An empty diff sets no flag, so it reads as DocumentationOnly.
    return code_change ? DiffTextClass::KindRule : DiffTextClass::DocumentationOnly;
}

ChangeClassification classify_change(ContextChangeType type, std::optional<DiffTextClass> text_class,
                                     bool type_kind) noexcept {
    switch (type) {
    case ContextChangeType::Added: return ChangeClassification::NewCode;
    case ContextChangeType::Deleted: return ChangeClassification::Deletion;
    case ContextChangeType::Renamed: return ChangeClassification::FileRename;
    case ContextChangeType::Modified: break;
    }
    // A missing text class reads as KindRule, so the symbol's kind decides.
    switch (text_class.value_or(DiffTextClass::KindRule)) {
    case DiffTextClass::SignatureChange: return ChangeClassification::SignatureChange;
    case DiffTextClass::TypeDefinitionChange: return ChangeClassification::TypeDefinitionChange;
    case DiffTextClass::ImportChange: return ChangeClassification::ImportChange;
    case DiffTextClass::DocumentationOnly: return ChangeClassification::DocumentationOnly;
    case DiffTextClass::KindRule: break;
    }
    return type_kind ? ChangeClassification::TypeDefinitionChange : ChangeClassification::ImplementationChange;
}

}  // namespace tarvelline::index
