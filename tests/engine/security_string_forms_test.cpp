// Values assigned in the string forms of the languages (template literals,
// raw, byte, prefixed, verbatim and triple-quoted strings, text blocks) are
// read as quoted values by every rule that reads an assigned value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/security.hpp"
#include "security_test_text.hpp"

namespace tarvelline::security {
namespace {

using test_text::alnum;
using test_text::rep;

std::vector<SecurityFinding> scan(std::string_view text) {
    return find_secrets(new_security_scanner(), text, "src/app");
}

std::string redact(std::string_view text) { return redact_content(new_security_scanner(), text); }

// One shape of each rule that reads an assigned value.
struct RuleShape {
    const char* name;  // the name assigned to, up to the rule's key word
    const char* key;   // the key word, where a hit starts
    std::string value;
    SecretKind kind;
};

std::vector<RuleShape> rule_shapes() {
    return {
        {"", "aws_secret_access_key", rep("Ab1/Cd2+E=", 4), SecretKind::AwsCredential},
        {"", "apiKey", alnum(24), SecretKind::ApiKey},
        {"client_", "secret", alnum(24), SecretKind::GenericSecret},
        {"db", "Password", "hunter2hunter2", SecretKind::Password},
    };
}

struct StringForm {
    const char* open;
    const char* close;
};

// The forms a string takes on one line, language by language.
const std::vector<StringForm> kOneLineForms = {
    {"`", "`"},                                                          // JS/TS template literal, Go raw string
    {"r\"", "\""}, {"r#\"", "\"#"}, {"br##\"", "\"##"}, {"b\"", "\""}, {"br\"", "\""},  // Rust
    {"r'", "'"}, {"b'", "'"}, {"f\"", "\""}, {"u'", "'"}, {"rb\"", "\""}, {"Br'", "'"},   // Python
    {"fR\"", "\""}, {"RF'", "'"}, {"F\"", "\""}, {"U\"", "\""}, {"rf\"\"\"", "\"\"\""}, {"'''", "'''"},
    {"@\"", "\""}, {"$\"", "\""}, {"$@\"", "\""}, {"@$\"", "\""}, {"$\"\"\"", "\"\"\""},  // C#
    {"\"\"\"\"", "\"\"\"\""},
    {"\"\"\"", "\"\"\""},  // C# raw string, Kotlin raw string, Python triple quotes
};

// Each rule's value in each form, assigned with `op`, on one line: found once
// and masked from the key word to the end of the value.
void expect_one_line_forms_masked(const std::vector<StringForm>& forms, const std::string& op = " = ") {
    for (const StringForm& form : forms) {
        for (const RuleShape& rule : rule_shapes()) {
            const std::string head = std::string(rule.key) + op + form.open;
            const std::string line = "    " + std::string(rule.name) + head + rule.value + form.close + ";";
            SCOPED_TRACE(line);
            // The password's value stops only at a quote or white space: after a
            // backtick it runs on to the end of the line, as it always has.
            const bool runs_on = rule.kind == SecretKind::Password && form.close[0] == '`';
            const std::size_t key_at = line.find(rule.key);
            const std::string hit = runs_on ? line.substr(key_at) : head + rule.value;
            const auto found = scan(line);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].kind, rule.kind);
            EXPECT_EQ(found[0].line, 1u);
            EXPECT_EQ(found[0].pattern, mask_secret(hit));
            EXPECT_EQ(redact(line),
                      line.substr(0, key_at) + mask_secret(hit) + (runs_on ? "" : std::string(form.close) + ";"));
        }
    }
}

TEST(SecurityStringForms, ValueInEveryOneLineFormIsFoundAndMasked) { expect_one_line_forms_masked(kOneLineForms); }

// C and C++: wide, UTF-8 and UTF-16/32 strings, and raw strings, whose value
// ends before the ")" that closes them.
const std::vector<StringForm> kCStringForms = {
    {"L\"", "\""}, {"u8\"", "\""}, {"u\"", "\""}, {"U\"", "\""},
    {"R\"(", ")\""}, {"R\"xy(", ")xy\""}, {"R\"--!(", ")--!\""},
    {"LR\"(", ")\""}, {"u8R\"(", ")\""}, {"uR\"(", ")\""}, {"UR\"delimiter_16ch(", ")delimiter_16ch\""},
};

TEST(SecurityStringForms, ValueInCStringFormsIsFoundAndMasked) { expect_one_line_forms_masked(kCStringForms); }

// Go's short declaration assigns as "=" does, also without spaces.
TEST(SecurityStringForms, GoShortDeclarationIsAnAssignment) {
    const std::vector<StringForm> go_forms = {{"\"", "\""}, {"`", "`"}};
    expect_one_line_forms_masked(go_forms, " := ");
    expect_one_line_forms_masked(go_forms, ":=");
}

// A string that opens at the end of a line and its value on the next.
struct NextLineCase {
    std::string first;  // the key's line up to its opener
    std::string gap;    // from the opener to the value: trailing space, line break, indentation
    std::string close;
};

void expect_next_line_values_masked(const std::vector<NextLineCase>& cases) {
    for (const NextLineCase& c : cases) {
        for (const RuleShape& rule : rule_shapes()) {
            std::string first = c.first;
            first.replace(first.find("%s"), 2, std::string(rule.name) + rule.key);
            const std::string text = "// config\n" + first + c.gap + rule.value + c.close + "\nnext();\n";
            SCOPED_TRACE(text);
            const std::size_t key_at = first.find(rule.key);
            const bool runs_on = rule.kind == SecretKind::Password && c.close[0] == '`';
            const std::string value_line = rule.value + (runs_on ? c.close : "");
            const std::string hit = first.substr(key_at) + c.gap + value_line;
            const auto found = scan(text);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].kind, rule.kind);
            EXPECT_EQ(found[0].line, 2u);
            EXPECT_EQ(found[0].pattern, mask_secret(hit));
            // Four characters of the key word and of the value stay, the rest of
            // both lines' parts of the hit become asterisks.
            const std::size_t opener_end = first.size() - key_at;
            const std::string expected = "// config\n" + first.substr(0, key_at + 4) +
                                         std::string(opener_end - 4, '*') + c.gap +
                                         std::string(value_line.size() - 4, '*') +
                                         value_line.substr(value_line.size() - 4) + (runs_on ? "" : c.close) +
                                         "\nnext();\n";
            EXPECT_EQ(redact(text), expected);
        }
    }
}

// Strings that may span lines: a value on the line after the opener is the
// assigned value; the line break and the indentation stay as they are.
TEST(SecurityStringForms, ValueOnTheLineAfterItsOpenerIsFoundAndMasked) {
    expect_next_line_values_masked({
        {"String %s = \"\"\"", "\n        ", "\"\"\";"},     // Java text block
        {"val %s = \"\"\"", "  \r\n\t", "\"\"\".trimIndent()"},  // Kotlin, CRLF
        {"var %s = \"\"\"\"", "\n    ", "\"\"\"\";"},       // C# raw string
        {"%s = r'''", "\n", "'''"},                           // Python
        {"const %s = `", "\n  ", "`;"},                        // JS/TS template literal
        {"var %s = `", "\n", "`"},                             // Go raw string
    });
}

// The same after Rust's raw strings with hashes, C#'s verbatim strings and
// C++'s raw strings, and in Go's short declaration.
TEST(SecurityStringForms, ValueOnTheLineAfterRawAndVerbatimOpenersIsFoundAndMasked) {
    expect_next_line_values_masked({
        {"let %s = r#\"", "\n    ", "\"#;"},  // Rust
        {"let %s = r##\"", " \r\n", "\"##;"},
        {"let %s = br#\"", "\n", "\"#;"},
        {"var %s = @\"", "\n    ", "\";"},  // C#
        {"var %s = $@\"", "\n", "\";"},
        {"var %s = @$\"", "\n\t", "\";"},
        {"auto %s = R\"(", "\n", ")\";"},  // C++
        {"auto %s = LR\"sql(", "\n  ", ")sql\";"},
        {"%s := `", "\n", "`"},  // Go
    });
}

// Findings pass over a value whose own line the line filter skips, as they
// would on the opener's line; redaction masks it all the same.
TEST(SecurityStringForms, LineFilterAppliesToTheValueLineToo) {
    const std::vector<std::string> texts = {
        "String password = \"\"\"\n    hunter2hunter2 (the example account)\"\"\";\n",
        "token = '''\n    placeholder_" + alnum(20) + "'''\n",
        "# apiKey = `\n" + alnum(24) + "`\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(scan(text).empty());
        EXPECT_NE(redact(text), text);
    }
}

// What only looks like a string form, and strings that cannot hold the value.
TEST(SecurityStringForms, LookAlikesAreNoSecrets) {
    const std::vector<std::string> texts = {
        "password = bar\"hunter2hunter2\"",        // a name ending in a prefix letter
        "password = rr\"hunter2hunter2\"",         // no such prefix
        "token = xb'" + alnum(24) + "'",
        "client_secret = r#" + alnum(24),          // a Rust raw identifier, no string
        "password = \"\nhunter2hunter2\"",         // a plain string does not span lines
        "password = r\"\nhunter2hunter2\"",
        "password = \"\"\"\n\nhunter2hunter2\"\"\"",  // only the line right after the opener
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(scan(text).empty());
        EXPECT_EQ(redact(text), text);
    }
}

// Go code that declares a password, secret or key from code, short literals,
// and C and C++ strings that hold no secret or are no string at all.
TEST(SecurityStringForms, ShortDeclarationsOfCodeAndShortValuesAreNoSecrets) {
    const std::vector<std::string> texts = {
        "x := compute()",
        "password := compute()",
        "password := getPassword(ctx)",
        "password:=password",
        "token := tokens[i].value",
        "token := strings.TrimSpace(string(data))",
        "secretKey := cfg.Auth.SecretKey",
        "apiKey := \"abc\"",  // too short for each rule
        "password := \"short\"",
        "token := `not_long_enough`",
        "greeting := \"hello, world and everyone\"",
        "auto password = L\"hello\";",
        "auto label = L\"hunter2hunter2\";",  // no key word
        "auto password = R\"(short)\";",
        "auto password = R\"(\n\nhunter2hunter2)\";",  // only the line right after the opener
        "password = L\nhunter2hunter2",                 // no string opens
        "token = r#\n" + alnum(24),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(scan(text).empty());
        EXPECT_EQ(redact(text), text);
    }
}

}  // namespace
}  // namespace tarvelline::security
