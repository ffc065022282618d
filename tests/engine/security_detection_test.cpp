// Detection and masking of secrets: the fifteen rules, the line filter,
// mask_secret, line numbering and the finding order.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>
#include <string>
#include <vector>

#include "security/secret_rules.hpp"
#include "security/security.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "security_test_text.hpp"

namespace tarvelline::security {
namespace {

using test_text::alnum;
using test_text::rep;

std::vector<SecurityFinding> scan(std::string_view text) {
    return find_secrets(new_security_scanner(), text, "src/app.cfg");
}

struct RuleCase {
    const char* rule;
    std::string hit_line;
    SecretKind kind;
    Severity severity;
    std::string masked;
    std::string near_miss_line;
};

std::vector<RuleCase> rule_cases() {
    using K = SecretKind;
    using S = Severity;
    const std::string aws_secret = rep("Ab1/Cd2+E=", 4);  // 40 characters
    const std::string slack_tail = alnum(24);
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_-9";
    return {
        {"RE_AWS_KEY", "id AKIA" + std::string("ABCDEFGHIJ234567"), K::AwsCredential, S::Critical,
         "AKIA************4567", "id AKIA" + std::string("abcdefghij234567")},
        {"RE_AWS_SECRET", "AWS-Secret-Access-Key = " + aws_secret, K::AwsCredential, S::Critical,
         "AWS-" + rep("*", 56) + "2+E=", "aws_secret_access_key = " + aws_secret.substr(0, 39)},
        {"RE_GITHUB_PAT", "auth ghp_" + alnum(36), K::GitHubToken, S::Critical,
         "ghp_" + rep("*", 32) + alnum(36).substr(32), "auth ghp_" + alnum(35)},
        {"RE_GITHUB_FINE_PAT", "auth github_pat_" + alnum(22) + "_" + alnum(59), K::GitHubToken, S::Critical,
         "gith" + rep("*", 85) + alnum(59).substr(55), "auth github_pat_" + alnum(22) + "_" + alnum(58)},
        {"RE_GITHUB_OTHER_TOKENS", "auth ghs_" + alnum(40), K::GitHubToken, S::Critical,
         "ghs_" + rep("*", 36) + alnum(40).substr(36), "auth ghx_" + alnum(40)},
        {"RE_PRIVATE_KEY", "-----BEGIN OPENSSH PRIVATE KEY-----", K::PrivateKey, S::Critical,
         "----" + rep("*", 27) + "----", "-----BEGIN PUBLIC KEY-----"},
        {"RE_ANTHROPIC", "sk-ant-api03-" + alnum(40), K::ApiKey, S::Critical,
         "sk-a" + rep("*", 45) + alnum(40).substr(36), "sk-ant-" + alnum(39)},
        {"RE_OPENAI", "sk-" + alnum(32), K::ApiKey, S::Critical, "sk-a" + rep("*", 27) + alnum(32).substr(28),
         "sk-" + alnum(31)},
        {"RE_STRIPE", "pk_test_" + alnum(24), K::ApiKey, S::Critical, "pk_t" + rep("*", 24) + alnum(24).substr(20),
         "pk_prod_" + alnum(24)},
        {"RE_SLACK", "xoxb-1234567890-1234567890123-" + slack_tail, K::AccessToken, S::High,
         "xoxb" + rep("*", 46) + slack_tail.substr(20), "xoxc-1234567890-1234567890123-" + slack_tail},
        {"RE_JWT", "Bearer " + jwt, K::AccessToken, S::High, "eyJh" + rep("*", 35) + "g_-9",
         "Bearer eyJhbGci.abc.def"},
        {"RE_CONN_STRING", "url: \"PostgreSQL://app:s3cret@db:5432/app\"", K::ConnectionString, S::High,
         "Post" + rep("*", 27) + "/app", "url: \"postgre://app:s3cret@db:5432/app\""},
        {"RE_API_KEY", "apiKey: \"" + alnum(20) + "\"", K::ApiKey, S::High,
         "apiK" + rep("*", 21) + alnum(20).substr(16), "apiKey: \"" + alnum(19) + "\""},
        {"RE_SECRET_TOKEN", "client_SECRET=" + alnum(20), K::GenericSecret, S::High,
         "SECR" + rep("*", 19) + alnum(20).substr(16), "client_secret=" + alnum(19)},
        {"RE_PASSWORD", "password = \"correcthorse\"", K::Password, S::High, "pass" + rep("*", 16) + "orse",
         "password = \"hunter2\""},
    };
}

TEST(SecurityRules, TableOrderNamesKindsAndSeverities) {
    const auto& rules = builtin_secret_rules();
    const auto cases = rule_cases();
    ASSERT_EQ(cases.size(), rules.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(builtin_rule_name(i), cases[i].rule);
        EXPECT_EQ(rules[i].kind, cases[i].kind) << cases[i].rule;
        EXPECT_EQ(rules[i].severity, cases[i].severity) << cases[i].rule;
    }
    const SecurityScanner scanner = new_security_scanner();
    EXPECT_EQ(scanner.rules.size(), 15u);
    EXPECT_TRUE(scanner.custom_rules.empty());
    EXPECT_TRUE(scanner.allowlist.empty());
}

TEST(SecurityRules, EachRuleHitsOnceAndItsNearMissDoesNot) {
    for (const RuleCase& c : rule_cases()) {
        SCOPED_TRACE(c.rule);
        const auto found = scan("first line\n" + c.hit_line + "\n");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, "src/app.cfg");
        EXPECT_EQ(found[0].line, 2u);
        EXPECT_EQ(found[0].kind, c.kind);
        EXPECT_EQ(found[0].severity, c.severity);
        EXPECT_EQ(found[0].pattern, c.masked);
        EXPECT_TRUE(scan(c.near_miss_line).empty()) << c.near_miss_line;
    }
}

TEST(SecurityRules, DisplayNames) {
    const std::vector<std::string_view> kinds = {"API Key",           "Access Token",   "Private Key",
                                                 "Password",          "Connection String", "AWS Credential",
                                                 "GitHub Token",      "Generic Secret"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(secret_kind_name(static_cast<SecretKind>(i)), kinds[i]);
    }
    EXPECT_EQ(severity_name(Severity::Low), "Low");
    EXPECT_EQ(severity_name(Severity::Medium), "Medium");
    EXPECT_EQ(severity_name(Severity::High), "High");
    EXPECT_EQ(severity_name(Severity::Critical), "Critical");
}

TEST(SecurityRules, MatchShapes) {
    struct Case {
        std::string line;
        std::vector<std::string> patterns;
    };
    const std::vector<Case> cases = {
        // A URL with a password ends at the first whitespace or quote.
        {"mongodb://u:pw@cache/db other", {mask_secret("mongodb://u:pw@cache/db")}},
        {"x='redis://:pw@h:1'", {mask_secret("redis://:pw@h:1")}},
        // Case-insensitive rules fold case the Unicode way (long s, Kelvin sign).
        {"\xC5\xBF" "ecret: " + alnum(20), {mask_secret("\xC5\xBF" "ecret: " + alnum(20))}},
        {"api_\xE2\x84\xAA" "ey=" + alnum(20), {mask_secret("api_\xE2\x84\xAA" "ey=" + alnum(20))}},
        // Unicode whitespace around the assignment; the value stops at an em space.
        {"PASSWORD\xC2\xA0=\xE3\x80\x80" "abcd3fgh\xE2\x80\x83tail",
         {mask_secret("PASSWORD\xC2\xA0=\xE3\x80\x80" "abcd3fgh")}},
        // JSON-style quoted key and value.
        {"\"password\": \"s3cr3t-value\"", {mask_secret("password\": \"s3cr3t-value")}},
        // Not anchored: rules also match inside longer words.
        {"XAKIA" + std::string("ABCDEFGHIJ234567") + "Z", {"AKIA************4567"}},
        // Non-overlapping matches of one rule, leftmost first.
        {"password=aaaaaaa1 password=bbbbbbb2", {"pass*********aaa1", "pass*********bbb2"}},
        // Exactly 40 for the AWS secret: a longer value matches its first 40.
        {"aws_secret_access_key=" + rep("A", 45), {"aws_" + rep("*", 54) + "AAAA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> got;
        for (const auto& f : scan(c.line)) got.push_back(f.pattern);
        EXPECT_EQ(got, c.patterns);
    }
}

// The password and secret/token rules take an assigned value only when it is
// a literal: quoted, or a bare value with a digit or a symbol in it.
TEST(SecurityRules, AssignedLiteralsAreSecrets) {
    using K = SecretKind;
    struct Case {
        std::string line;
        std::vector<std::pair<SecretKind, std::string>> hits;  // kind, matched text
    };
    const std::string pat = "ghp_" + alnum(36);
    const std::vector<Case> cases = {
        {"password = \"S3cr3t-P4ss!\"", {{K::Password, "password = \"S3cr3t-P4ss!"}}},
        {"PASSWORD=hunter2hunter2", {{K::Password, "PASSWORD=hunter2hunter2"}}},  // .env
        {"password: Sup3r$ecretValue", {{K::Password, "password: Sup3r$ecretValue"}}},  // YAML
        {"db_password='x9!Kq2#mZ'", {{K::Password, "password='x9!Kq2#mZ"}}},
        {"token = \"" + pat + "\"", {{K::GitHubToken, pat}, {K::GenericSecret, "token = \"" + pat}}},
        {"api_token: AbCdEf0123456789AbCdEf01", {{K::GenericSecret, "token: AbCdEf0123456789AbCdEf01"}}},
        {"SECRET_TOKEN=0a1b2c3d4e5f6a7b8c9d0e1f", {{K::GenericSecret, "TOKEN=0a1b2c3d4e5f6a7b8c9d0e1f"}}},
        // INI with spaces, a connection-string field, a quoted word, non-ASCII text.
        {"password = hunter2hunter2", {{K::Password, "password = hunter2hunter2"}}},
        {"Server=db;Password=myPassw0rd;", {{K::Password, "Password=myPassw0rd;"}}},
        {"password: 'password'", {{K::Password, "password: 'password"}}},
        {"password: p\xC3\xA4sswort", {{K::Password, "password: p\xC3\xA4sswort"}}},
        {"secret: " + alnum(20) + " # rotated", {{K::GenericSecret, "secret: " + alnum(20)}}},
        // Closing punctuation after a literal and a tag-like literal keep it a secret.
        {"{password: hunter2hunter2}", {{K::Password, "password: hunter2hunter2}"}}},
        {"password: <s3cr3t>", {{K::Password, "password: <s3cr3t>"}}},
        {"password: <<oops>>", {{K::Password, "password: <<oops>>"}}},
        // A literal between markup tags is judged as if the tags were not there.
        {"<td>Password:</td><td>hunter2hunter2</td>", {{K::Password, "Password:</td><td>hunter2hunter2</td>"}}},
        {"Password: <b>Tr0ub4dor&3x</b>", {{K::Password, "Password: <b>Tr0ub4dor&3x</b>"}}},
        {"password=<i>Sup3rS3cret", {{K::Password, "password=<i>Sup3rS3cret"}}},
        {"password=abcdef<ghijk", {{K::Password, "password=abcdef<ghijk"}}},
        // Code before the literal does not hide it.
        {"password = password; password = \"S3cr3t-P4ss!\"", {{K::Password, "password = \"S3cr3t-P4ss!"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::pair<SecretKind, std::string>> expected, got;
        for (const auto& [kind, matched] : c.hits) expected.emplace_back(kind, mask_secret(matched));
        for (const auto& f : scan(c.line)) got.emplace_back(f.kind, f.pattern);
        EXPECT_EQ(got, expected);
        EXPECT_NE(redact_content(new_security_scanner(), c.line), c.line);
    }
}

TEST(SecurityRules, AssignedCodeIsNoSecret) {
    const std::vector<std::string> lines = {
        "password = password",
        "self.password = password",
        "password = lexer.get_token()",
        "password = str(password)",
        "password = c->argv[1];",
        "rx_last_token = condition_opcode_table[ci].token;",
        "self.password = self.distribution.password",
        "username, password = get_auth_from_url(proxy)",
        "'password': config.get(server, 'password'),",
        // More seen in real trees.
        "password = password.encode(\"latin1\")",
        "    password=password,",
        "- password: password to use with username",
        "self.username, self.password = credentials",
        "self.add_password = self.passwd.add_password",
        "password = new(hash_name, password).digest()",
        "password = DEFAULT_PASSWORD",
        "$password = $db_password;",
        "password = std::move(password);",
        // The value class of the token rule stops before the code goes on.
        "token = authorization_header_v2.token",
        "token = lexer_state_machine_2->next;",
        "secret = derive_secret_from_seed2(seed)",
        "token = token_table_for_lookup_9[i];",
        // A name before closing punctuation, and markup after a label.
        "data = {'username': username, 'password': password}",
        "const u = {password: req.body.password};",
        "f(password=password)]",
        "<label for=\"password\">Password:</label>",
        "<td>Password:</td><td>",
        "Password:<br/><input",
        "<b>Password:</b></td>",
        "Password: <strong>password</strong>",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(scan(line).empty());
        EXPECT_EQ(redact_content(new_security_scanner(), line), line);
    }
}

TEST(SecurityRules, ConnectionStringNeedsAPassword) {
    struct Case {
        std::string line;
        std::vector<std::string> matched;
    };
    const std::vector<Case> cases = {
        {"postgres://app:s3cret@db/app", {"postgres://app:s3cret@db/app"}},
        {"url = 'redis://:s3cret@localhost:6379/0'", {"redis://:s3cret@localhost:6379/0"}},
        {"MongoDB://u:p@h", {"MongoDB://u:p@h"}},
        {"mysql://root:p@ss@db/x done", {"mysql://root:p@ss@db/x"}},  // an unescaped '@' in the password
        {"redis://localhost", {}},
        {"postgres://db/app", {}},
        {"broker_url=\"redis://localhost\"", {}},
        {"redis://localhost:6379/0", {}},
        {"mongodb://user@host/db", {}},
        {"mysql://user:@host/db", {}},
        {"postgres://db:5432/app?user=a@b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> expected, got;
        for (const auto& m : c.matched) expected.push_back(mask_secret(m));
        for (const auto& f : scan(c.line)) got.push_back(f.pattern);
        EXPECT_EQ(got, expected);
    }
}

TEST(SecurityRules, OverlappingRulesGiveTwoFindingsInRuleOrder) {
    const std::string token = "ghp_" + alnum(36);
    const auto found = scan("token = " + token);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, SecretKind::GitHubToken);
    EXPECT_EQ(found[0].pattern, mask_secret(token));
    EXPECT_EQ(found[1].kind, SecretKind::GenericSecret);
    EXPECT_EQ(found[1].pattern, mask_secret("token = " + token));
}

TEST(SecurityRules, FindingsOrderedByLineThenRuleThenPosition) {
    const std::string text = "password=aaaaaaa1 AKIA" + std::string("ABCDEFGHIJ234567") +
                             " password=bbbbbbb2\n"
                             "mysql://u:p@a/b\n";
    const auto found = scan(text);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].kind, SecretKind::AwsCredential);
    EXPECT_EQ(found[1].pattern, "pass*********aaa1");
    EXPECT_EQ(found[2].pattern, "pass*********bbb2");
    EXPECT_EQ(found[3].kind, SecretKind::ConnectionString);
    EXPECT_EQ(found[3].line, 2u);
}

TEST(SecurityLineFilter, SkipsAndKeeps) {
    struct Case {
        std::string line;
        bool skipped_by_find;
    };
    const std::string pw = "password=hunter2hunter";
    const std::vector<Case> cases = {
        {pw, false},
        {"# " + pw, true},
        {"   // " + pw, true},
        {"/* " + pw, true},
        {" * " + pw, true},
        {"#define X " + pw, true},
        {"\xE3\x80\x80# " + pw, true},  // ideographic space before the comment
        {"\v\xC2\xA0// " + pw, true},    // vertical tab and no-break space
        {"x = 1 # " + pw, false},        // trailing comment: not a comment line
        {"example: " + pw, true},
        {pw + " (EXAMPLE)", true},
        {pw + " Example", true},
        {"see example.com " + pw, false},
        {"myexample " + pw, false},
        {"example1 " + pw, false},
        {".example " + pw, false},
        {"\xC3\xA9xample " + pw, false},
        {"\xC3\xA9" "example " + pw, true},  // a non-ASCII letter is not a word character here
        {"PlaceHolder " + pw, true},
        {"my_placeholder_" + pw, true},
        {"xxxxx " + pw, true},
        {"XXXXX " + pw, false},
        {"xxxx " + pw, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(scan(c.line).empty(), c.skipped_by_find);
        // Redaction masks the hit whatever the filter says.
        EXPECT_EQ(redact_content(new_security_scanner(), c.line).find("hunter2hunter"), std::string::npos);
    }
}

TEST(SecurityLineFilter, NoNonAsciiCharacterLowerCasesIntoPlaceholderLetters) {
    // The placeholder test searches ASCII case-insensitively instead of lower-
    // casing the line; this holds only while no other character lower-cases
    // to one of these letters.
    std::string all;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x800) {
            all.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        } else if (cp < 0x10000) {
            all.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            all.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        } else {
            all.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            all.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            all.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        }
        all.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    const std::string lower = text::to_lower_full(all);
    EXPECT_EQ(lower.find_first_of("placehodrPLACEHODR"), std::string::npos);
}

TEST(SecurityMask, Lengths) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"a", "*"},
        {"abcdefgh", "********"},
        {"abcdefghi", "ab*****hi"},
        {"abcdefghijk", "ab*******jk"},
        {"abcdefghijkl", "abc******jkl"},
        {"abcdefghijklmno", "abc*********mno"},
        {"abcdefghijklmnop", "abcd********mnop"},
        {"abcdefghijklmnopqrstuvwxyz", "abcd" + rep("*", 18) + "wxyz"},
        // Counted in characters, not bytes.
        {rep("\xC3\xA9", 8), rep("*", 8)},
        {rep("\xC3\xA9", 9), rep("\xC3\xA9", 2) + rep("*", 5) + rep("\xC3\xA9", 2)},
        {"\xF0\x9F\x94\x91" + rep("x", 14) + "\xE2\x82\xAC",
         "\xF0\x9F\x94\x91xxx" + rep("*", 8) + "xxx\xE2\x82\xAC"},
        // A malformed byte counts as one character and is kept or hidden whole.
        {"\xFF" "bcdefghi\xFE", "\xFF" "b******i\xFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(mask_secret(c.in), c.out);
        EXPECT_EQ(text::count_units(mask_secret(c.in)), text::count_units(c.in));
    }
}

TEST(SecurityLines, CrlfAndFinalNewline) {
    const std::string pw = "password=hunter2hunter";
    struct Case {
        std::string text;
        std::vector<std::uint32_t> lines;
    };
    const std::vector<Case> cases = {
        {"a\n\n" + pw + "\n", {3}},
        {"a\r\n\r\n" + pw + "\r\n", {3}},
        {"a\n" + pw, {2}},          // last line without a line break is scanned
        {pw + "\n", {1}},           // no extra empty line after the final break
        {"\r\n" + pw + "\r", {2}},  // a lone final "\r" stays on the line
        {"a\rb\n" + pw + "\n", {2}},  // a "\r" not before "\n" is no line break
        {"", {}},
        {"\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::uint32_t> got;
        for (const auto& f : scan(c.text)) got.push_back(f.line);
        EXPECT_EQ(got, c.lines);
    }
    // The value stops before the "\r" of a CRLF break.
    const auto crlf = scan(pw + "\r\n");
    ASSERT_EQ(crlf.size(), 1u);
    EXPECT_EQ(crlf[0].pattern, mask_secret(pw));
}

TEST(SecurityLines, NoMatchCrossesALineBreak) {
    const std::vector<std::string> split = {"password\n= abcdefghij", "password =\nabcdefghij",
                                            "token:\r\n" + alnum(20), "mysql://\nhost", "eyJa.\neyJb.c"};
    for (const std::string& text : split) {
        EXPECT_TRUE(scan(text).empty()) << text;
    }
    // Whole texts give exactly the findings of their lines scanned one by one.
    const std::vector<std::string> pieces = {
        "password", "token", "secret", "api_key", "aws_secret_access_key", "=", ":", " ", "\t", "\n", "\r\n",
        "\r", "\"", "'", "\xE2\x80\xA8", "\xC2\x85", "\v", "abcdefghij", alnum(36), "AKIA", "ghp_", "eyJ",
        ".", "mysql://", "# ", "example", "-", "_", "\xC3\xA9", "sk-", "xoxb-", "1234567890", "\xFF"};
    std::mt19937 random(20240601);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i) text += pieces[random() % pieces.size()];
        std::vector<SecurityFinding> expected;
        std::uint32_t number = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            std::size_t end = nl == std::string::npos ? text.size() : nl;
            std::size_t cut = (nl != std::string::npos && end > pos && text[end - 1] == '\r') ? end - 1 : end;
            ++number;
            for (SecurityFinding f : scan(text.substr(pos, cut - pos))) {
                f.line = number;
                expected.push_back(f);
            }
            pos = nl == std::string::npos ? text.size() : nl + 1;
        }
        ASSERT_EQ(scan(text), expected) << text;
    }
}

TEST(SecurityScannerFields, AllowlistAndCustomRules) {
    SecurityScanner scanner = new_security_scanner();
    scanner.allowlist.insert("hunter2");
    EXPECT_TRUE(find_secrets(scanner, "password=hunter2hunter", "f").empty());
    EXPECT_EQ(find_secrets(scanner, "password=swordfish99", "f").size(), 1u);

    scanner.custom_rules.push_back({std::make_shared<re2::RE2>("INTERNAL-[0-9]{6}"), Severity::Low});
    const auto found = find_secrets(scanner, "id INTERNAL-123456 password=swordfish99", "f");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, SecretKind::Password);  // built-in rules first
    EXPECT_EQ(found[1].kind, SecretKind::GenericSecret);
    EXPECT_EQ(found[1].severity, Severity::Low);
    EXPECT_EQ(found[1].pattern, "INT*********456");
}

TEST(SecurityRepository, FindsInFileOrderAndSkipsFilesWithoutContent) {
    std::vector<model::RepoFile> files(4);
    files[0].relative_path = "b.env";
    files[0].content = "password=swordfish99\nmysql://u:p@a/b\n";
    files[1].relative_path = "binary.bin";  // no content
    files[2].relative_path = "a.env";
    files[2].content = "AKIA" + std::string("ABCDEFGHIJ234567");
    files[3].relative_path = "clean.txt";
    files[3].content = "nothing here";
    model::Repository repository;
    repository.files = files;
    const auto found = find_repository_secrets(new_security_scanner(), repository);
    EXPECT_EQ(found, find_repository_secrets(new_security_scanner(), files));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].file, "b.env");
    EXPECT_EQ(found[0].line, 1u);
    EXPECT_EQ(found[1].file, "b.env");
    EXPECT_EQ(found[1].line, 2u);
    EXPECT_EQ(found[2].file, "a.env");
    EXPECT_EQ(found[2].kind, SecretKind::AwsCredential);
}

TEST(SecurityUtf8, TrimAndUnits) {
    EXPECT_EQ(text::trim_white_space("\xE2\x80\xA8 \tab c\xC2\x85\xE3\x80\x80"), "ab c");
    EXPECT_EQ(text::trim_white_space(" \xE2\x80"), "\xE2\x80");  // truncated sequence is not whitespace
    EXPECT_EQ(text::trim_white_space("\x80 "), "\x80");
    EXPECT_EQ(text::trim_white_space("\xC2"), "\xC2");
    EXPECT_EQ(text::trim_white_space(" \xE2\x80\xA8"), "");
    EXPECT_EQ(text::count_units("\xED\xA0\x80"), 3u);  // surrogate encodings are malformed
    EXPECT_EQ(text::count_units("\xC0\xAF"), 2u);      // overlong
    EXPECT_EQ(text::count_units("\xF4\x90\x80\x80"), 4u);  // above U+10FFFF
    EXPECT_EQ(text::count_units("\xF4\x8F\xBF\xBF"), 1u);
}

}  // namespace
}  // namespace tarvelline::security
