#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "parser/parse_result.hpp"

namespace tarvelline::parser {

// The source languages symbol extraction knows, in their fixed order.
// F# is recognised but has no grammar.
enum class Language : std::uint8_t {
    Python, JavaScript, TypeScript, Rust, Go, Java, C, Cpp, CSharp, Ruby, Bash,
    PHP, Kotlin, Swift, Scala, Haskell, Elixir, Clojure, OCaml, FSharp, Lua, R,
};

inline constexpr std::size_t kLanguageCount = 22;

// Language of a file extension given without its dot ("py", "TSX"); case is
// folded with the full Unicode mapping, nothing is trimmed.
std::optional<Language> language_from_extension(std::string_view extension);

// Language of a language name ("python", "C++"); an unknown name gives
// UnsupportedLanguage carrying the name exactly as passed.
ParseResult<Language> language_from_name(std::string_view name);

// "Python", "C++", "C#", "OCaml", ...
std::string_view display_name(Language language);

}  // namespace tarvelline::parser
