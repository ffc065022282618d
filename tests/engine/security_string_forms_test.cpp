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

TEST(SecurityStringForms, ValueInEveryOneLineFormIsFoundAndMasked) {
    for (const StringForm& form : kOneLineForms) {
        for (const RuleShape& rule : rule_shapes()) {
            const std::string head = std::string(rule.key) + " = " + form.open;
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

// Strings that may span lines: a value on the line after the opener is the
// assigned value; the line break and the indentation stay as they are.
TEST(SecurityStringForms, ValueOnTheLineAfterItsOpenerIsFoundAndMasked) {
    struct Case {
        std::string first;  // the key's line up to its opener
        std::string gap;    // from the opener to the value: trailing space, line break, indentation
        std::string close;
    };
    const std::vector<Case> cases = {
        {"String %s = \"\"\"", "\n        ", "\"\"\";"},     // Java text block
        {"val %s = \"\"\"", "  \r\n\t", "\"\"\".trimIndent()"},  // Kotlin, CRLF
        {"var %s = \"\"\"\"", "\n    ", "\"\"\"\";"},       // C# raw string
        {"%s = r'''", "\n", "'''"},                           // Python
        {"const %s = `", "\n  ", "`;"},                        // JS/TS template literal
        {"var %s = `", "\n", "`"},                             // Go raw string
    };
    for (const Case& c : cases) {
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

}  // namespace
}  // namespace tarvelline::security
