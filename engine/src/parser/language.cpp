/*
 * Maps file extensions and language names to Language through two constant tables, and maps a
 * Language back to the name shown to people. Both lookups from text share one template. It rejects
 * empty or long input, lowers the input with the full Unicode case mapping and scans the table for
 * an exactly equal key, so the first matching row wins. language_from_extension returns the plain
 * optional, while language_from_name turns a miss into an UnsupportedLanguage error. display_name
 * indexes an array laid out in the enum's order.
 */
#include "parser/language.hpp"

#include <array>
#include <string>

#include "text/unicode_case.hpp"

namespace tarvelline::parser {
namespace {

// One table row: the lower-case key that the lowered input is compared against, and the language
// it stands for.
struct Entry {
    std::string_view key;
    Language language;
};

// The two tables are independent on purpose: extension-only forms ("tsx",
// "h", "edn") are not names, and names like "golang" or "c++" are not extensions.
constexpr Entry kExtensions[] = {
    {"py", Language::Python}, {"pyw", Language::Python},
    {"js", Language::JavaScript}, {"jsx", Language::JavaScript},
    {"mjs", Language::JavaScript}, {"cjs", Language::JavaScript},
    {"ts", Language::TypeScript}, {"tsx", Language::TypeScript},
    {"rs", Language::Rust},
    {"go", Language::Go},
    {"java", Language::Java},
    {"c", Language::C}, {"h", Language::C},
    {"cc", Language::Cpp}, {"hh", Language::Cpp}, {"cpp", Language::Cpp},
    {"cxx", Language::Cpp}, {"hpp", Language::Cpp}, {"hxx", Language::Cpp},
    {"cs", Language::CSharp},
    {"rb", Language::Ruby}, {"rake", Language::Ruby}, {"gemspec", Language::Ruby},
    {"sh", Language::Bash}, {"bash", Language::Bash}, {"zsh", Language::Bash}, {"fish", Language::Bash},
    {"php", Language::PHP}, {"php3", Language::PHP}, {"php4", Language::PHP},
    {"php5", Language::PHP}, {"phps", Language::PHP}, {"phtml", Language::PHP},
    {"kt", Language::Kotlin}, {"kts", Language::Kotlin},
    {"swift", Language::Swift},
    {"sc", Language::Scala}, {"scala", Language::Scala},
    {"hs", Language::Haskell}, {"lhs", Language::Haskell},
    {"ex", Language::Elixir}, {"exs", Language::Elixir}, {"eex", Language::Elixir},
    {"heex", Language::Elixir}, {"leex", Language::Elixir},
    {"clj", Language::Clojure}, {"cljs", Language::Clojure}, {"cljc", Language::Clojure},
    {"edn", Language::Clojure},
    {"ml", Language::OCaml}, {"mli", Language::OCaml},
    {"fs", Language::FSharp}, {"fsi", Language::FSharp}, {"fsx", Language::FSharp},
    {"fsscript", Language::FSharp},
    {"lua", Language::Lua},
    {"r", Language::R}, {"rmd", Language::R},
};

// Keys here are compared with the lowered input, so "C++" and "Golang" match "c++" and "golang",
// but " python" with a leading space does not, since nothing is trimmed.
constexpr Entry kNames[] = {
    {"python", Language::Python}, {"py", Language::Python},
    {"javascript", Language::JavaScript}, {"js", Language::JavaScript},
    {"typescript", Language::TypeScript}, {"ts", Language::TypeScript},
    {"rust", Language::Rust}, {"rs", Language::Rust},
    {"golang", Language::Go}, {"go", Language::Go},
    {"java", Language::Java},
    {"c", Language::C},
    {"cpp", Language::Cpp}, {"c++", Language::Cpp}, {"cxx", Language::Cpp},
    {"csharp", Language::CSharp}, {"c#", Language::CSharp}, {"cs", Language::CSharp},
    {"ruby", Language::Ruby}, {"rb", Language::Ruby},
    {"bash", Language::Bash}, {"shell", Language::Bash}, {"sh", Language::Bash},
    {"php", Language::PHP},
    {"kotlin", Language::Kotlin}, {"kt", Language::Kotlin},
    {"swift", Language::Swift},
    {"scala", Language::Scala},
    {"haskell", Language::Haskell}, {"hs", Language::Haskell},
    {"elixir", Language::Elixir}, {"ex", Language::Elixir},
    {"clojure", Language::Clojure}, {"clj", Language::Clojure},
    {"ocaml", Language::OCaml}, {"ml", Language::OCaml},
    {"fsharp", Language::FSharp}, {"f#", Language::FSharp}, {"fs", Language::FSharp},
    {"lua", Language::Lua},
    {"r", Language::R},
};

// A linear scan over a few dozen rows. "TSX" lowers to "tsx" and finds TypeScript in kExtensions,
// while the same input finds nothing in kNames.
template <std::size_t N>
std::optional<Language> lookup(const Entry (&table)[N], std::string_view input) {
    // Keys are at most 10 ASCII bytes and no code point lower-cases to nothing,
    // so an input of more than 40 bytes (10 code points) can never match.
    if (input.empty() || input.size() > 40) return std::nullopt;
    // Only the lowered copy is compared, so a table key holding an upper-case letter could never
    // match.
    const std::string lowered = text::to_lower_full(input);
    for (const Entry& e : table) {
        if (e.key == lowered) return e.language;
    }
    return std::nullopt;
}

}  // namespace

// The extension is expected without its dot: ".py" keeps the dot in the compared text and gives
// nothing.
std::optional<Language> language_from_extension(std::string_view extension) {
    return lookup(kExtensions, extension);
}

ParseResult<Language> language_from_name(std::string_view name) {
    if (auto language = lookup(kNames, name)) return *language;
    // The error carries the input as passed, not its lowered form, so "Cobol" is reported as
    // "Cobol".
    return ParseError{ParseError::Kind::UnsupportedLanguage, std::string(name)};
}

std::string_view display_name(Language language) {
    // One name per enumerator, in the enum's order: Language::Cpp, the eighth value (index 7),
    // reads "C++".
    static constexpr std::array<std::string_view, kLanguageCount> kDisplay = {
        "Python", "JavaScript", "TypeScript", "Rust", "Go", "Java", "C", "C++", "C#",
        "Ruby", "Bash", "PHP", "Kotlin", "Swift", "Scala", "Haskell", "Elixir",
        "Clojure", "OCaml", "F#", "Lua", "R"};
    const auto index = static_cast<std::size_t>(language);
    // A value outside the enumerators, such as one cast from 22, gives an empty view instead of
    // reading past the array.
    return index < kDisplay.size() ? kDisplay[index] : std::string_view{};
}

}  // namespace tarvelline::parser
