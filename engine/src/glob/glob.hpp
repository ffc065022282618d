#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::glob {

// The one glob matcher of the engine. Two dialects share it:
//
//  * path globs (the default): '*' and '?' also match '/', "**" must be a whole
//    path component, three stars or a misplaced "**" are errors, brackets take
//    '!' for negation and have no escapes, and a leading '.' is not special;
//  * ignore-file globs (`ignore_file_dialect()`): '*', '?' and brackets never
//    match '/', a backslash escapes the next character, a "**" that is not a
//    whole component is an ordinary '*', and brackets also take '^', escapes
//    and POSIX classes such as [:alpha:].
//
// Matching is case-sensitive and covers the whole text. Wildcards consume one
// UTF-8 character at a time; bytes that are not valid UTF-8 stand for
// themselves. Matching runs in O(pattern x text) at worst: no backtracking
// blow-up on hostile patterns.
struct GlobOptions {
    bool literal_separator = false;  // wildcards do not match '/'
    bool backslash_escape = false;   // '\' quotes the next character
    bool lenient_stars = false;      // misplaced "**" and "***" act as '*'
    bool extended_brackets = false;  // [^...], escapes and [:class:] in brackets
};

// The options of the patterns in .gitignore, .ignore and exclude files.
inline constexpr GlobOptions ignore_file_dialect() { return GlobOptions{true, true, true, true}; }

// Why a pattern does not compile: the character position (counted in UTF-8
// characters) at which the fault was found, and one of the three messages
// "wildcards are either regular `*` or recursive `**`", "recursive wildcards
// must form a single path component", "invalid range pattern".
struct GlobError {
    std::size_t pos = 0;
    std::string message;
};

class Glob {
public:
    // Compiles `pattern`. On failure returns nothing and, when `error` is not
    // null, fills it in.
    static std::optional<Glob> compile(std::string_view pattern, GlobOptions options = {},
                                       GlobError* error = nullptr);

    bool matches(std::string_view text) const;

    const std::string& pattern() const noexcept { return pattern_; }

    // The bytes of the literal characters that end the pattern, or nothing when
    // it ends in a wildcard or is not valid UTF-8: every text it matches ends
    // with them, which lets a large rule table skip the rules a text cannot meet.
    std::string literal_suffix() const;

    // Path globs whose whole meaning is one name test, so that a GlobSet can
    // answer them with a hash lookup instead of a match each.
    struct NameForm {
        enum class Kind : std::uint8_t {
            None,
            Exact,          // "Cargo.lock": the whole text
            LastComponent,  // "**/conftest.py": the last component
            FirstDir,       // "node_modules/**": the first component, with more after it
            AnyDir,         // "**/tests/**": a component other than the last
            Suffix,         // "*.min.js", "*.png": an ending that starts with '.' (the name
                            // holds the ending, and what follows its last '.' has no '/')
        };
        Kind kind = Kind::None;
        std::string_view name;
    };
    NameForm name_form() const;

    enum class Op : std::uint8_t { Char, AnyChar, Class, Star, DoubleStar };
    struct Token {
        Op op;
        char32_t ch;          // Char: the character (invalid bytes as 0x110000 + byte)
        std::uint32_t index;  // Class: index into classes_
    };
    struct ClassItem {
        char32_t lo;
        char32_t hi;
    };
    struct CharClass {
        bool negated = false;
        std::uint32_t posix = 0;  // bit set of POSIX classes
        std::vector<ClassItem> items;
    };

private:
    // Patterns whose shape allows a plain string test instead of the general
    // automaton (the common case for ignore tables).
    enum class Shape : std::uint8_t { Literal, Prefix, Suffix, Contains, PrefixSuffix, StarSegments, General };

    bool match_tokens_from(std::size_t first_token, std::string_view text) const;
    bool match_star_segments(std::size_t first_token, std::string_view text) const;
    bool match_automaton(std::string_view text) const;
    bool single_matches(const Token& t, char32_t c) const;
    void classify();

    std::string pattern_;
    GlobOptions options_;
    std::vector<Token> tokens_;
    std::vector<CharClass> classes_;
    Shape shape_ = Shape::General;
    bool leading_double_star_ = false;  // shape applies after a leading "**/"
    bool has_slash_token_ = false;      // a literal '/' appears in the pattern
    std::string lit_a_;                 // literal for Literal/Prefix/Suffix/Contains, prefix for PrefixSuffix
    std::string lit_b_;                 // suffix for PrefixSuffix
    std::string slash_lit_;             // '/' + lit_a_, for shapes after a leading "**/"
};

}  // namespace tarvelline::glob
