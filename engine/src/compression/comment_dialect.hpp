#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelline::compression {

// The comment and string syntax by which a file's whole-line comments are
// told apart from its code. Only languages whose comments are "#" lines, "//"
// lines or "/* ... */" blocks have one, and only those whose strings this
// system can follow reliably; every other file has none and keeps all lines
// that are not blank.
enum class CommentDialect : std::uint8_t {
    // "//" and "/* */"
    CFamily,     // C and C++ (raw strings, digit separators, line splices)
    CSharp,      // verbatim and raw strings
    Java,        // text blocks
    JavaScript,  // JavaScript and TypeScript: template literals, regular expressions
    Go,          // raw strings in backquotes
    Rust,        // nested block comments, raw strings, lifetimes
    Kotlin,      // nested block comments, raw strings
    Swift,       // nested block comments, extended delimiters
    Scala,       // nested block comments, raw strings, symbols
    Scss,        // SCSS and Less
    Css,         // "/* */" only
    // "#"
    Python,
    Shell,  // sh, bash, zsh: here-documents
    Ruby,   // here-documents, percent literals, =begin blocks
    R,
    Elixir,  // heredocs, sigils
    Yaml,    // block scalars
    Toml,
};

// The dialect of a file from the language name the walk gave it (see
// language_name_for_path) and its path; none when its comments are not known.
std::optional<CommentDialect> comment_dialect(std::optional<std::string_view> language, std::string_view path);

}  // namespace tarvelline::compression
