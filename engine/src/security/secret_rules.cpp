#include "security/secret_rules.hpp"

#include <re2/re2.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "system/fork_guard.hpp"

namespace tarvelline::security {

namespace {

// RE2's \s is ASCII only (and leaves out \v); the rules mean Unicode
// White_Space, so the class is spelled out. The rules apply to single lines
// but run over whole texts (one search per rule instead of one per line), so
// no pattern may cross a "\n" (but after the one opener that says so, below):
// the whitespace the assignment shape allows leaves it out, which changes
// nothing within a line, and the negated class keeps excluding it.
#define WS_CHARS_BUT_LF R"(\t\x0B\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})"
constexpr const char* kWhitespaceInLine = "[" WS_CHARS_BUT_LF "]";
constexpr const char* kNotWhitespaceOrQuote = "[^\"'\\n" WS_CHARS_BUT_LF "]";
constexpr const char* kNotWhitespaceQuoteOrParen = "[^\"')\\n" WS_CHARS_BUT_LF "]";
// The user and password of a URL's credentials ("user:password@"): the user
// ends at the first ':', and neither holds the '/' that ends the authority or
// the '@' that ends the credentials.
constexpr const char* kUrlUserChar = "[^\"'\\n/:@" WS_CHARS_BUT_LF "]";
constexpr const char* kUrlPasswordChar = "[^\"'\\n/@" WS_CHARS_BUT_LF "]";
#undef WS_CHARS_BUT_LF

// How the string that holds a value may open. Besides a plain quote:
//   - Python's prefixed strings: r, b, f, u, rb, br, fr, rf in either case;
//   - C#'s verbatim and interpolated strings: @"", $"", $@"", @$"";
//   - C and C++'s wide and Unicode strings: L"", u8"", u"", U"";
//   - the strings that may span lines: JS/TS template literals and Go raw
//     strings (`), Python's triple quotes, C#'s raw strings and Java/Kotlin
//     text blocks (three or more double quotes, after the prefixes above),
//     C#'s verbatim strings (@"", $@"", @$""), Rust's raw strings with hashes
//     (r#"", br##""; r"" is a prefixed string above) and C++'s raw strings.
//     When such a string opens at the end of its line, its value is the start
//     of the next line: the one place where a hit crosses a line break.
// Other than C++'s raw strings, whose opener ends in "(", a prefix is at most
// seven characters before its quote, so no value class (eight or more
// characters, none of them a quote) could read a value in front of one: a
// line the rules matched before these forms matches the same.
std::string next_line() {
    return std::string("(?:") + kWhitespaceInLine + "*\\n" + kWhitespaceInLine + "*)?";
}

// C and C++'s raw string: an optional encoding prefix, R, a quote, a
// delimiter of up to 16 printable ASCII characters but space, quotes,
// parentheses and backslash, then "(". Case-sensitive within the
// case-insensitive rules, so that Python's r"(...)" stays a prefixed string.
std::string raw_string_opener() { return R"re((?-i:(?:u8|[uUL])?R"[!#-&*-\[\]-~]{0,16}\())re"; }

std::string string_opener() {
    const std::string prefix = R"re((?:[rR][bBfF]?|[bBfF][rR]?|[uU]|(?-i:u8|L)|\${1,3}@?|@\${0,3}))re";
    const std::string spanning = "(?:`|" + prefix + R"re(?(?:"{3,}|''')|(?:\$@|@\$?)"|[bB]?[rR]#{1,5}"|)re" +
                                 raw_string_opener() + ")";
    const std::string one_line = "(?:" + prefix + R"re(?["'])re" + ")";
    return "(?:" + spanning + next_line() + "|" + one_line + ")?";
}

// Key word and value joined the way configuration files and code assign:
// optional closing quote of the key, optional whitespace, ':', '=' or Go's
// ':=', optional whitespace.
std::string assignment_operator() {
    return std::string("[\"']?") + kWhitespaceInLine + "*(?::=|[:=])" + kWhitespaceInLine + "*";
}

// The assignment shape: the operator, then the optional opening of the
// value's string.
std::string assignment() { return assignment_operator() + string_opener(); }

// A password's value: up to a quote or white space, in a C++ raw string also
// up to the ")" that closes the string.
std::string password_value() {
    return "(?:" + raw_string_opener() + next_line() + kNotWhitespaceQuoteOrParen + "{8,}|" + string_opener() +
           kNotWhitespaceOrQuote + "{8,})";
}

struct RuleSpec {
    const char* name;
    std::string pattern;
    SecretKind kind;
    Severity severity;
    bool literal_value_only = false;
};

std::array<RuleSpec, kBuiltinRuleCount> rule_specs() {
    using K = SecretKind;
    using S = Severity;
    const std::string assign = assignment();
    return {{
        {"RE_AWS_KEY", "AKIA[A-Z0-9]{16}", K::AwsCredential, S::Critical},
        {"RE_AWS_SECRET", "(?i)aws[_-]?secret[_-]?access[_-]?key" + assign + "[A-Za-z0-9/+=]{40}",
         K::AwsCredential, S::Critical},
        {"RE_GITHUB_PAT", "ghp_[A-Za-z0-9]{36}", K::GitHubToken, S::Critical},
        {"RE_GITHUB_FINE_PAT", "github_pat_[A-Za-z0-9]{22}_[A-Za-z0-9]{59}", K::GitHubToken, S::Critical},
        {"RE_GITHUB_OTHER_TOKENS", "(?:gho|ghu|ghs|ghr)_[A-Za-z0-9]{36,}", K::GitHubToken, S::Critical},
        {"RE_PRIVATE_KEY", "-----BEGIN (?:RSA |EC |DSA |OPENSSH )?PRIVATE KEY-----", K::PrivateKey,
         S::Critical},
        {"RE_ANTHROPIC", "sk-ant-[A-Za-z0-9-]{40,}", K::ApiKey, S::Critical},
        {"RE_OPENAI", "sk-[A-Za-z0-9]{32,}", K::ApiKey, S::Critical},
        {"RE_STRIPE", "(?:sk|pk)_(?:test|live)_[A-Za-z0-9]{24,}", K::ApiKey, S::Critical},
        {"RE_SLACK", "xox[bpars]-[0-9]{10,13}-[0-9]{10,13}-[A-Za-z0-9]{24}", K::AccessToken, S::High},
        {"RE_JWT", R"(eyJ[A-Za-z0-9_-]*\.eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]*)", K::AccessToken, S::High},
        // Only a URL that carries a password is a secret: "redis://localhost" is
        // an address. The hit still runs to the end of the URL.
        {"RE_CONN_STRING",
         std::string("(?i)(?:mongodb|postgres(?:ql)?|mysql|redis|mariadb|cockroachdb|mssql)://") +
             kUrlUserChar + "*:" + kUrlPasswordChar + "+@" + kNotWhitespaceOrQuote + "*",
         K::ConnectionString, S::High},
        {"RE_API_KEY", "(?i)api[_-]?key" + assign + "[A-Za-z0-9_-]{20,}", K::ApiKey, S::High},
        // Generic assignments: "password = password" and "token = table[i].token"
        // assign code, not secrets, so only literal values count.
        {"RE_SECRET_TOKEN", "(?i)(?:secret|token)" + assign + "[A-Za-z0-9_-]{20,}", K::GenericSecret,
         S::High, true},
        {"RE_PASSWORD", "(?i)password" + assignment_operator() + password_value(), K::Password, S::High, true},
    }};
}

std::unique_ptr<re2::RE2> compile(const char* name, const std::string& pattern) {
    re2::RE2::Options options;  // UTF-8, leftmost-first
    options.set_log_errors(false);
    options.set_never_capture(true);
    auto regex = std::make_unique<re2::RE2>(pattern, options);
    if (!regex->ok()) throw std::logic_error(std::string(name) + ": invalid regex pattern");
    return regex;
}

struct CompiledRules {
    std::array<std::unique_ptr<re2::RE2>, kBuiltinRuleCount> patterns;
    std::array<SecretRule, kBuiltinRuleCount> rules;

    CompiledRules() {
        const auto specs = rule_specs();
        for (std::size_t i = 0; i < kBuiltinRuleCount; ++i) {
            patterns[i] = compile(specs[i].name, specs[i].pattern);
            rules[i] = SecretRule{patterns[i].get(), specs[i].kind, specs[i].severity,
                                  specs[i].literal_value_only};
        }
    }
};

}  // namespace

const std::array<SecretRule, kBuiltinRuleCount>& builtin_secret_rules() {
    static system::ProcessValue<CompiledRules, system::InChild::Rebuilt> compiled;
    return compiled.get([] { return CompiledRules(); }).rules;
}

std::string_view builtin_rule_name(std::size_t index) {
    return index < kBuiltinRuleCount ? std::string_view(rule_specs()[index].name) : std::string_view{};
}

const re2::RE2& example_word_pattern() {
    static system::ProcessValue<std::unique_ptr<re2::RE2>, system::InChild::Rebuilt> pattern;
    return *pattern.get([] { return compile("RE_EXAMPLE_WORD", "(?i)(?:^|[^a-zA-Z0-9.])example(?:[^a-zA-Z0-9.]|$)"); });
}

}  // namespace tarvelline::security
