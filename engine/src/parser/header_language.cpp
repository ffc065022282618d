/*
 * Decides whether a header is C++ rather than C from its first kHeaderSampleBytes. The sample is
 * reduced to logical code lines, with comments and literal contents gone, and read in order while
 * Conditionals tracks the #if groups around each line. The first visible line that opens with a
 * C++ keyword, names std:: or includes a C++ standard header settles it as C++. Code under a
 * __cplusplus test or in the first branch of `#if 0` is hidden, so C++ guarded that way does not
 * count.
 */
#include "parser/header_language.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "text/ascii_bytes.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::parser {
namespace {

// The headers of the C++ standard library, sorted; none of them is a C header.
constexpr auto kCppStandardHeaders = std::to_array<std::string_view>({
    "algorithm",     "any",           "array",          "atomic",           "barrier",
    "bit",           "bitset",        "cassert",        "ccomplex",         "cctype",
    "cerrno",        "cfenv",         "cfloat",         "charconv",         "chrono",
    "cinttypes",     "ciso646",       "climits",        "clocale",          "cmath",
    "codecvt",       "compare",       "complex",        "concepts",         "condition_variable",
    "contracts",     "coroutine",     "csetjmp",        "csignal",          "cstdalign",
    "cstdarg",       "cstdbool",      "cstddef",        "cstdint",          "cstdio",
    "cstdlib",       "cstring",       "ctgmath",        "ctime",            "cuchar",
    "cwchar",        "cwctype",       "debugging",      "deque",            "exception",
    "execution",     "expected",      "filesystem",     "flat_map",         "flat_set",
    "format",        "forward_list",  "fstream",        "functional",       "future",
    "generator",     "hazard_pointer", "initializer_list", "inplace_vector", "iomanip",
    "ios",           "iosfwd",        "iostream",       "istream",          "iterator",
    "latch",         "limits",        "linalg",         "list",             "locale",
    "map",           "mdspan",        "memory",         "memory_resource",  "mutex",
    "new",           "numbers",       "numeric",        "optional",         "ostream",
    "print",         "queue",         "random",         "ranges",           "ratio",
    "rcu",           "regex",         "scoped_allocator", "semaphore",      "set",
    "shared_mutex",  "simd",          "source_location", "span",            "spanstream",
    "sstream",       "stack",         "stacktrace",     "stdexcept",        "stdfloat",
    "stop_token",    "streambuf",     "string",         "string_view",      "strstream",
    "syncstream",    "system_error",  "text_encoding",  "thread",           "tuple",
    "type_traits",   "typeindex",     "typeinfo",       "unordered_map",    "unordered_set",
    "utility",       "valarray",      "variant",        "vector",           "version",
});
// includes_cpp_standard_header looks names up with binary_search, which gives wrong answers on an
// unsorted table.
static_assert(std::is_sorted(kCppStandardHeaders.begin(), kCppStandardHeaders.end()));

// The identifier at the start of `s` (possibly empty).
std::string_view leading_word(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && text::is_name_byte(s[i])) ++i;
    return s.substr(0, i);
}

// The bytes that end a line or may open a comment, a literal or a line splice.
constexpr std::array<bool, 256> kStops = [] {
    std::array<bool, 256> table{};
    // Every other byte is copied as it is, so the scan below skips runs of them without looking at
    // each in turn.
    for (const char c : {'\n', '/', '"', '\'', '\\'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// The length of a line splice (a backslash, then a new line) at `at`; 0 when there is none.
std::size_t splice_at(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '\\') return 0;
    // Both LF and CRLF line ends are accepted; a backslash before any other byte is no splice.
    if (text.substr(at + 1, 1) == "\n") return 2;
    if (text.substr(at + 1, 2) == "\r\n") return 3;
    return 0;
}

// Calls `visit` with each logical line of code of `text`, until it returns
// true: each comment is one space (the new lines of a block comment still end
// lines), each string or character literal its quotes alone, and a line
// splice joins two lines into one. True when `visit` stopped the walk.
template <class Visit>
bool for_each_code_line(std::string_view text, Visit&& visit) {
    // One buffer for the current logical line, cleared after each visit.
    std::string line;
    const auto end_line = [&] {
        const bool stop = visit(std::string_view(line));
        line.clear();
        return stop;
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t plain = i;
        while (plain < n && !kStops[static_cast<unsigned char>(text[plain])]) ++plain;
        line.append(text.substr(i, plain - i));
        i = plain;
        if (i >= n) break;
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == '\n') {
            if (end_line()) return true;
            ++i;
        } else if (const std::size_t splice = splice_at(text, i)) {
            i += splice;
        } else if (c == '/' && next == '*') {
            // An unterminated block comment runs to the end of the text.
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? n : close + 2;
            line.push_back(' ');
            for (std::size_t feed = text.find('\n', i); feed < end; feed = text.find('\n', feed + 1)) {
                if (end_line()) return true;
            }
            i = end;
        } else if (c == '/' && next == '/') {
            // To the end of the line, which a splice carries on to the next.
            std::size_t end = text.find('\n', i);
            // A backslash right before the line feed, or before a CR and line feed, carries the
            // comment on to the next line.
            while (end != std::string_view::npos &&
                   (splice_at(text, end - 1) != 0 || (text[end - 1] == '\r' && splice_at(text, end - 2) != 0))) {
                end = text.find('\n', end + 1);
            }
            line.push_back(' ');
            // The cursor stops on the line feed, so the next step ends the line there.
            i = end == std::string_view::npos ? n : end;
        } else if (c == '"' || c == '\'') {
            // To the closing quote; an unterminated literal ends with its line.
            line.push_back(c);
            ++i;
            while (i < n && text[i] != c && text[i] != '\n') {
                // A backslash skips the escaped byte with it, or the whole splice, so `"a\"b"` is
                // read as one literal and leaves only `""` in the line.
                if (text[i] == '\\') i += splice_at(text, i) != 0 ? splice_at(text, i) : 2;
                else ++i;
            }
            if (i < n && text[i] == c) {
                line.push_back(c);
                ++i;
            }
        } else {
            line.push_back(c);
            ++i;
        }
    }
    // The last line is visited even with no line feed after it; the result is whether that visit
    // stopped the walk.
    return end_line();
}

// Whether a line of code, its leading blanks removed, opens with a C++ declaration or access specifier.
bool opens_with_cpp(std::string_view line) {
    const std::string_view word = leading_word(line);
    if (word.empty()) return false;
    const std::string_view rest = line.substr(word.size());
    const std::string_view after = text::trim_start_white_space(rest);
    // Both `template<` and `template <` count.
    if (word == "template") return after.starts_with('<');
    if (word == "class") {
        // `class` must be followed by a blank and then a name or an attribute's `[`; `class{` or a
        // bare `class` does not count.
        return after.size() < rest.size() && !after.empty() && (text::is_name_byte(after[0]) || after[0] == '[');
    }
    if (word == "namespace") {
        // An unnamed `namespace {` counts as well as a named one.
        if (after.starts_with('{')) return true;
        return after.size() < rest.size() && !after.empty() && text::is_name_byte(after[0]);
    }
    if (word == "public" || word == "private" || word == "protected") {
        // An access label such as `public:`, not a qualified name such as `public::x`.
        return after.starts_with(':') && !after.starts_with("::");
    }
    return false;
}

bool mentions_std_namespace(std::string_view line) {
    // Only a `std::` at the start of a word counts: `std::size_t` does, `mystd::x` does not.
    for (std::size_t at = line.find("std::"); at != std::string_view::npos; at = line.find("std::", at + 1)) {
        if (at == 0 || !text::is_name_byte(line[at - 1])) return true;
    }
    return false;
}

bool includes_cpp_standard_header(std::string_view operand) {
    operand = text::trim_white_space(operand);
    // Only an angle-bracket include counts: `<vector>` matches, `"vector"` and `<stdio.h>` do not.
    if (!operand.starts_with('<')) return false;
    const std::size_t close = operand.find('>');
    if (close == std::string_view::npos) return false;
    const std::string_view name = text::trim_white_space(operand.substr(1, close - 1));
    return std::binary_search(kCppStandardHeaders.begin(), kCppStandardHeaders.end(), name);
}

// The open conditionals around the current line. A conditional that tests
// __cplusplus hides all its branches from that test on; the first branch of
// an `#if 0` is hidden up to its #else or #elif.
class Conditionals {
public:
    void open(std::string_view directive, std::string_view condition) {
        groups_.push_back({});
        // Only the condition `0`, blanks and comments aside, marks a dead first branch; `#ifdef`
        // and `#ifndef` never do.
        enter_branch(condition, directive == "if" && text::trim_white_space(condition) == "0");
    }
    // An #elif or #else with no open group is ignored.
    void next_branch(std::string_view condition, bool is_else) {
        if (groups_.empty()) return;
        // An #else passes no condition, so only an #elif can newly mark the group as testing
        // __cplusplus.
        enter_branch(is_else ? std::string_view() : condition, false);
    }
    void close() {
        if (groups_.empty()) return;
        // hiding_ counts this group only while it hides, so it is taken off only then.
        if (groups_.back().hides()) --hiding_;
        groups_.pop_back();
    }
    bool hidden() const { return hiding_ > 0; }

private:
    struct Group {
        // Sticky: once any branch of the group tests __cplusplus, every later branch stays hidden.
        bool tests_cplusplus = false;
        bool dead_branch = false;
        bool hides() const { return tests_cplusplus || dead_branch; }
    };

    void enter_branch(std::string_view condition, bool dead) {
        Group& group = groups_.back();
        const bool hid = group.hides();
        if (condition.find("__cplusplus") != std::string_view::npos) group.tests_cplusplus = true;
        // Reset on each branch, so in `#if 0 ... #else ... #endif` the #else branch is visible
        // again.
        group.dead_branch = dead;
        // hiding_ changes only when the group's state flips, so it always equals the number of
        // groups that hide; one hiding group hides every line nested in it.
        if (group.hides() && !hid) ++hiding_;
        if (!group.hides() && hid) --hiding_;
    }

    std::vector<Group> groups_;
    std::size_t hiding_ = 0;  // groups that hide their current branch
};

}  // namespace

bool is_h_extension(std::string_view extension) { return extension == "h" || extension == "H"; }

bool header_holds_cpp(std::string_view text) {
    Conditionals conditionals;
    // The visitor returns true on the first C++ evidence, which ends the walk early.
    return for_each_code_line(text.substr(0, std::min(text.size(), kHeaderSampleBytes)), [&](std::string_view code) {
        const std::string_view line = text::trim_start_white_space(code);
        // A hidden line never counts, whatever it holds.
        if (!line.starts_with('#')) return !conditionals.hidden() && (opens_with_cpp(line) || mentions_std_namespace(line));
        // Blanks are allowed between `#` and the directive, as in `#  if`.
        const std::string_view after_hash = text::trim_start_white_space(line.substr(1));
        const std::string_view directive = leading_word(after_hash);
        const std::string_view operand = after_hash.substr(directive.size());
        if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
            conditionals.open(directive, operand);
        } else if (directive == "elif" || directive == "elifdef" || directive == "elifndef") {
            conditionals.next_branch(operand, false);
        } else if (directive == "else") {
            conditionals.next_branch({}, true);
        } else if (directive == "endif") {
            conditionals.close();
        } else if (directive == "include" || directive == "include_next" || directive == "import") {
            // An include inside a hidden branch does not count.
            return !conditionals.hidden() && includes_cpp_standard_header(operand);
        }
        // Any other directive, such as #define, settles nothing.
        return false;
    });
}

std::optional<Language> language_from_extension_and_text(std::string_view extension, std::string_view text) {
    const std::optional<Language> language = language_from_extension(extension);
    // Only a header that the extension alone maps to C is reconsidered; every other language
    // passes through as is.
    if (language == Language::C && is_h_extension(extension) && header_holds_cpp(text)) return Language::Cpp;
    return language;
}

std::optional<Language> language_of_file(std::string_view file_name, std::string_view text) {
    const std::size_t dot = file_name.rfind('.');
    // A name with no dot, or a hidden file such as ".bashrc", has no extension; for "a.tar.h" it
    // is "h".
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = file_name.substr(dot + 1);
    // A file name may hold any bytes, so an extension that is not valid UTF-8 is refused before
    // the lookup.
    if (!text::is_valid_utf8(extension)) return std::nullopt;
    return language_from_extension_and_text(extension, text);
}

}  // namespace tarvelline::parser
