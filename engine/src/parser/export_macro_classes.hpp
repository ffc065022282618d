#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

// A C++ class or struct written with an export or visibility macro between
// its keyword and its name (`class GTEST_API_ TestInfo {`,
// `struct ABSL_MUST_USE_RESULT X : Base {`, `class EXPORT(x) Y final {`) is
// beyond the grammar, which knows no macros: it takes the macro for the
// class's name and the real name for a variable or a function, and loses the
// class with every member, often the rest of the file too. Such a text is
// parsed with the macros blanked out, which keeps every byte offset and line
// of the text, so the tree's nodes still address the original text.
namespace tarvelline::parser {

// One class head with macros: where its keyword starts, and the bytes from
// its first macro to the end of its last one.
struct ExportMacroClass {
    std::uint32_t keyword = 0;
    std::uint32_t macros_begin = 0;
    std::uint32_t macros_end = 0;
};

// The class heads of `text` written `class|struct MACRO... Name [<args>] [final] {|:`,
// in text order. A macro is an identifier shaped like one (upper case letters,
// digits and underscores, or any identifier ending with an underscore; none
// starting with two underscores, which are the compiler's own words such as
// `__declspec`, read by the grammar), optionally followed by a parenthesized
// argument list; the name is the last identifier before the template
// arguments, `final`, `{` or the ":" of the bases. `enum class` is left
// alone. One pass over the text; each head is read within a bounded window.
std::vector<ExportMacroClass> find_export_macro_classes(std::string_view text);

// `text` with the macros of `classes` turned into spaces (line feeds kept).
std::string blank_export_macros(std::string_view text, const std::vector<ExportMacroClass>& classes);

// For each of `classes`, whether the tree of the blanked text reads it as a
// class or struct with a body outside any function body. A head inside a
// function body is a variable initialized with braces (`struct RECT r {0};`),
// which the grammar read right before. One walk over the tree, which visits
// only the nodes around the heads.
std::vector<bool> read_as_classes(TSNode root, const std::vector<ExportMacroClass>& classes);

}  // namespace tarvelline::parser
