/*
 * Tests the three lookups of a language: by file extension, by a name a user types, and by index
 * for display names. The extension and name lookups accept different spellings, so a string may be
 * known to one and refused by the other, as "tsx" and "golang" show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/language.hpp"

namespace tarvelline::parser {
namespace {

// An expected value of nullopt means the extension must be refused.
struct ExtensionCase {
    std::string extension;
    std::optional<Language> expected;
};

// An extension matches only whole after case folding. A leading dot, a blank on either side, bytes
// that are not valid UTF-8, or 200 characters are all refused. Names such as "python" or "golang"
// are not extensions here.
TEST(ParserLanguage, FromExtension) {
    const std::vector<ExtensionCase> cases = {
        {"py", Language::Python}, {"PY", Language::Python}, {"Py", Language::Python}, {"pY", Language::Python},
        {"pyw", Language::Python}, {"RMD", Language::R}, {"r", Language::R}, {"JSX", Language::JavaScript},
        {"mjs", Language::JavaScript}, {"cjs", Language::JavaScript}, {"tsx", Language::TypeScript},
        {"h", Language::C}, {"hh", Language::Cpp}, {"hpp", Language::Cpp}, {"cxx", Language::Cpp},
        {"cs", Language::CSharp}, {"sc", Language::Scala}, {"edn", Language::Clojure},
        {"fsscript", Language::FSharp}, {"fs", Language::FSharp}, {"gemspec", Language::Ruby},
        {"rake", Language::Ruby}, {"fish", Language::Bash}, {"zsh", Language::Bash}, {"phtml", Language::PHP},
        {"kts", Language::Kotlin}, {"lhs", Language::Haskell}, {"heex", Language::Elixir},
        {"mli", Language::OCaml}, {"lua", Language::Lua}, {"swift", Language::Swift}, {"go", Language::Go},
        {"rs", Language::Rust}, {"java", Language::Java},
        // Full Unicode folding: KELVIN SIGN lower-cases to ASCII 'k'.
        {"\u212At", Language::Kotlin},
        {".py", std::nullopt}, {"", std::nullopt}, {"py ", std::nullopt}, {" py", std::nullopt},
        {"mts", std::nullopt}, {"cts", std::nullopt}, {"pyi", std::nullopt}, {"jl", std::nullopt},
        {"dart", std::nullopt}, {"m", std::nullopt}, {"golang", std::nullopt}, {"c++", std::nullopt},
        {"shell", std::nullopt}, {"python", std::nullopt}, {"\xff\xfe", std::nullopt},
        {std::string(200, 'p'), std::nullopt},
    };
    // The message quotes the extension so that leading or trailing blanks show in a failure.
    for (const auto& c : cases) {
        EXPECT_EQ(language_from_extension(c.extension), c.expected) << "extension '" << c.extension << "'";
    }
}

// A name matches in any case and takes display names, lower-case names and short aliases such as
// "clj" or "kt". Some extensions accepted by language_from_extension, for example "tsx", "zsh" and
// "h", are refused as names.
TEST(ParserLanguage, FromName) {
    const std::vector<std::pair<std::string, Language>> accepted = {
        {"python", Language::Python}, {"Python", Language::Python}, {"PYTHON", Language::Python},
        {"py", Language::Python}, {"js", Language::JavaScript}, {"typescript", Language::TypeScript},
        {"golang", Language::Go}, {"C++", Language::Cpp}, {"cxx", Language::Cpp}, {"c#", Language::CSharp},
        {"csharp", Language::CSharp}, {"shell", Language::Bash}, {"sh", Language::Bash},
        {"F#", Language::FSharp}, {"fsharp", Language::FSharp}, {"ml", Language::OCaml},
        {"clj", Language::Clojure}, {"ex", Language::Elixir}, {"hs", Language::Haskell},
        {"kt", Language::Kotlin}, {"rb", Language::Ruby}, {"r", Language::R}, {"R", Language::R},
        {"lua", Language::Lua}, {"php", Language::PHP}, {"scala", Language::Scala}, {"swift", Language::Swift},
    };
    for (const auto& [name, language] : accepted) {
        auto result = language_from_name(name);
        ASSERT_TRUE(result.ok()) << name;
        EXPECT_EQ(result.value(), language) << name;
    }
    // Refused names come back exactly as given, in their original case.
    for (const std::string name : {"tsx", "jsx", "zsh", "fish", "h", "edn", "Markdown", "", "python "}) {
        // A refused name, including the empty string and one with a trailing blank, fails with
        // UnsupportedLanguage and carries the input unchanged in its text.
        auto result = language_from_name(name);
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_EQ(result.error().kind, ParseError::Kind::UnsupportedLanguage);
        EXPECT_EQ(result.error().text, name);
    }
}

// Display names follow the enum order from 0 to kLanguageCount - 1.
TEST(ParserLanguage, DisplayNamesInOrder) {
    const std::vector<std::string_view> expected = {
        "Python", "JavaScript", "TypeScript", "Rust", "Go", "Java", "C", "C++", "C#", "Ruby", "Bash",
        "PHP", "Kotlin", "Swift", "Scala", "Haskell", "Elixir", "Clojure", "OCaml", "F#", "Lua", "R"};
    // If the enum and this list differ in length, the test stops here, before the loop could read
    // past the end of expected.
    ASSERT_EQ(expected.size(), kLanguageCount);
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        EXPECT_EQ(display_name(static_cast<Language>(i)), expected[i]);
    }
}

}  // namespace
}  // namespace tarvelline::parser
