// Redaction: every hit masked at its own place, private-key blocks masked
// whole, the rest of the text kept byte for byte.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "security/security.hpp"
#include "security/utf8_units.hpp"
#include "security_test_text.hpp"

namespace tarvelline::security {
namespace {

using test_text::alnum;
using test_text::rep;

// A key body or END marker as redaction leaves it: spaces kept, the rest hidden.
std::string hidden(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c != ' ') c = '*';
    }
    return out;
}

bool valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        long cp;
        pos += unit_at(text, pos, cp);
        if (cp < 0) return false;
    }
    return true;
}

std::string redact(std::string_view text) { return redact_content(new_security_scanner(), text); }

const std::string kAwsKey = "AKIA" + std::string("ABCDEFGHIJ234567");

TEST(SecurityRedact, MultiByteSecretThenSecretAtColumnZero) {
    // Masking the first value shortens the text by many bytes; the key on the
    // next line must still be masked where it stands.
    const std::string value = rep("\xC3\xA9", 12);
    const std::string text = "password = " + value + "\n" + kAwsKey + "\nend\n";
    const std::string out = redact(text);
    EXPECT_EQ(out, mask_secret("password = " + value) + "\n" + mask_secret(kAwsKey) + "\nend\n");
    EXPECT_EQ(out.find(kAwsKey), std::string::npos);
    EXPECT_TRUE(valid_utf8(out));
}

TEST(SecurityRedact, EveryHitMaskedAndOtherBytesKept) {
    struct Case {
        std::string text;
        std::string redacted;
    };
    const std::string pw = "password=hunter2hunter";
    const std::vector<Case> cases = {
        {"", ""},
        {"no secrets\r\nhere", "no secrets\r\nhere"},
        // CRLF breaks are kept and the hit is masked on its own line.
        {"a\r\n" + pw + "\r\nb\r\n", "a\r\n" + mask_secret(pw) + "\r\nb\r\n"},
        // Comment lines are redacted (detection skips them).
        {"# " + pw + "\n", "# " + mask_secret(pw) + "\n"},
        // Lines that findings pass over are masked all the same.
        {"example " + pw + "\n" + pw, "example " + mask_secret(pw) + "\n" + mask_secret(pw)},
        {"xxxxx " + pw, "xxxxx " + mask_secret(pw)},
        {"el.placeholder=\"Search\";" + pw + " ;" + kAwsKey,
         "el.placeholder=\"Search\";" + mask_secret(pw) + " ;" + mask_secret(kAwsKey)},
        // A CR-only text is one line: every hit on it is masked.
        {"x = 1\r" + pw + "\rexample\r" + kAwsKey + "\r",
         "x = 1\r" + mask_secret(pw) + "\rexample\r" + mask_secret(kAwsKey) + "\r"},
        // The same secret twice on a line: both masked.
        {kAwsKey + " " + kAwsKey, mask_secret(kAwsKey) + " " + mask_secret(kAwsKey)},
        // The same secret on two lines, the second one after a multi-byte prefix.
        {kAwsKey + "\n\xE2\x82\xAC\xE2\x82\xAC" + kAwsKey,
         mask_secret(kAwsKey) + "\n\xE2\x82\xAC\xE2\x82\xAC" + mask_secret(kAwsKey)},
        // No final line break: kept that way.
        {"x\n" + pw, "x\n" + mask_secret(pw)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string out = redact(c.text);
        EXPECT_EQ(out, c.redacted);
        EXPECT_EQ(count_units(out), count_units(c.text));
    }
}

TEST(SecurityRedact, OverlappingHitsLeaveVisibleOnlyWhatEveryHitLeaves) {
    // The vendor rule masks the key; the wider token rule also covers the
    // key word and a tail the vendor rule stops before.
    const std::string key = "sk-ant-" + rep("a", 40);
    const std::string line = "token=" + key + "_QRSTUVWX";
    EXPECT_EQ(redact(line), "toke" + rep("*", 54) + "UVWX");

    const std::string pat = "ghp_" + alnum(36);
    const std::string both = "token = " + pat;
    // Vendor mask keeps "ghp_" and the last four; the token rule hides "n = ghp_".
    EXPECT_EQ(redact(both), "toke" + rep("*", 40) + alnum(36).substr(32));
}

TEST(SecurityRedact, PrivateKeyBlockMaskedWhole) {
    const std::string header = "-----BEGIN RSA PRIVATE KEY-----";
    const std::string footer = "-----END RSA PRIVATE KEY-----";
    const std::string body1 = "MIIEowIBAAKCAQEA" + alnum(48);
    const std::string body2 = alnum(30) + "==";
    const std::string text = "before\n" + header + "\r\n" + body1 + "\r\n" + body2 + "\r\n" + footer +
                             "\r\nafter = 1\n";
    const std::string out = redact(text);
    EXPECT_EQ(out, "before\n" + mask_secret(header) + "\r\n" + rep("*", body1.size()) + "\r\n" +
                       rep("*", body2.size()) + "\r\n" + hidden(footer) + "\r\nafter = 1\n");
    // Detection still reports the header line only.
    const auto found = find_secrets(new_security_scanner(), text, "id_rsa");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 2u);
    EXPECT_EQ(found[0].kind, SecretKind::PrivateKey);
}

TEST(SecurityRedact, PrivateKeyBlockShapes) {
    struct Case {
        std::string name;
        std::string text;
        std::string redacted;
    };
    const std::string h = "-----BEGIN PRIVATE KEY-----";
    const std::string f = "-----END PRIVATE KEY-----";
    const std::string b = alnum(40);
    const std::vector<Case> cases = {
        {"no END: masked to the end of the text", "k: " + h + "\n" + b + "\n" + b,
         "k: " + mask_secret(h) + "\n" + rep("*", 40) + "\n" + rep("*", 40)},
        {"indentation and text after the footer kept",
         "key: |\n  " + h + "\n  " + b + "\n  " + f + " # end\nnext: 1",
         "key: |\n  " + mask_secret(h) + "\n  " + rep("*", 40) + "\n  " + hidden(f) + " # end\nnext: 1"},
        {"escaped on one line", "{\"k\": \"" + h + "\\n" + b + "\\n" + f + "\\n\", \"n\": 1}",
         "{\"k\": \"" + mask_secret(h) + rep("*", 2 + 40 + 2) + hidden(f) + "\\n\", \"n\": 1}"},
        {"a different label does not close the block",
         "-----BEGIN EC PRIVATE KEY-----\n" + b + "\n" + f + "\n" + b + "\n-----END EC PRIVATE KEY-----\nz",
         mask_secret("-----BEGIN EC PRIVATE KEY-----") + "\n" + rep("*", 40) + "\n" + hidden(f) + "\n" +
             rep("*", 40) + "\n" + hidden("-----END EC PRIVATE KEY-----") + "\nz"},
        {"two blocks", h + "\n" + b + "\n" + f + "\nmid\n" + h + "\n" + b + "\n" + f,
         mask_secret(h) + "\n" + rep("*", 40) + "\n" + hidden(f) + "\nmid\n" + mask_secret(h) + "\n" +
             rep("*", 40) + "\n" + hidden(f)},
        {"a header on a line that findings pass over still opens a block",
         "example " + h + "\n" + b + "\n" + f,
         "example " + mask_secret(h) + "\n" + rep("*", 40) + "\n" + hidden(f)},
        {"a header in a minified line with a placeholder",
         "el.placeholder=1;k=\"" + h + "\\n" + b + "\\n" + f + "\";",
         "el.placeholder=1;k=\"" + mask_secret(h) + rep("*", 2 + 40 + 2) + hidden(f) + "\";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redact(c.text), c.redacted);
    }
}

TEST(SecurityRedact, OutputIsValidUtf8WithMultiByteSecretsEverywhere) {
    const std::string euro = "\xE2\x82\xAC";
    const std::string key = "\xF0\x9F\x94\x91";
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += euro + "password: " + rep(euro, static_cast<std::size_t>(i % 13) + 1) + key + "\n";
        text += key + "postgres://u:" + rep(euro, 9) + "@h/db " + kAwsKey + "\r\n";
        text += "-----BEGIN PRIVATE KEY-----\n" + rep(euro, 20) + "\n-----END PRIVATE KEY-----\n";
    }
    const std::string out = redact(text);
    EXPECT_TRUE(valid_utf8(out));
    EXPECT_EQ(count_units(out), count_units(text));
    EXPECT_EQ(out.find(kAwsKey), std::string::npos);
    EXPECT_EQ(out.find(rep(euro, 9)), std::string::npos);
    // Every line count and line break is preserved.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), std::count(text.begin(), text.end(), '\r'));
    // Nothing left for detection but the masked headers.
    for (const auto& f : find_secrets(new_security_scanner(), out, "f")) {
        ADD_FAILURE() << "left in clear on line " << f.line << ": " << f.pattern;
    }
}

TEST(SecurityRedact, SeverityAllowlistAndCustomRules) {
    SecurityScanner scanner = new_security_scanner();
    scanner.custom_rules.push_back({std::make_shared<re2::RE2>("LOW-[0-9]{6}"), Severity::Low});
    scanner.custom_rules.push_back({std::make_shared<re2::RE2>("MED-[0-9]{6}"), Severity::Medium});
    scanner.custom_rules.push_back({std::make_shared<re2::RE2>("HIGH-[0-9]{6}"), Severity::High});
    scanner.allowlist.insert("swordfish");
    const std::string text = "LOW-123456 MED-123456 HIGH-123456 password=swordfish99 password=hunter2hunter";
    EXPECT_EQ(redact_content(scanner, text), "LOW-123456 MED-123456 HI*******56 password=swordfish99 " +
                                                 mask_secret("password=hunter2hunter"));
}

TEST(SecurityRedact, MalformedInputKeepsItsBytesOutsideHits) {
    const std::string text = "\xFF\xFE junk \xC3 password=\xFF" "abcdefgh\xFE\n\x80";
    const std::string out = redact(text);
    // The value class takes no malformed byte, so the hit ends before it.
    EXPECT_EQ(out, "\xFF\xFE junk \xC3 password=\xFF" "abcdefgh\xFE\n\x80");
    const std::string hit = "\xC3 password=" + rep("\xC3\xA9", 8) + "\xFF";
    EXPECT_EQ(redact(hit), "\xC3 " + mask_secret("password=" + rep("\xC3\xA9", 8)) + "\xFF");
}

TEST(SecurityRedact, RepositoryFilesRedactedInPlace) {
    std::vector<scanner::RepoFile> files(3);
    files[0].relative_path = "a.env";
    files[0].content = "password=hunter2hunter\n";
    files[1].relative_path = "b.bin";
    files[2].relative_path = "c.txt";
    files[2].content = "plain\n";
    redact_repository(files);
    EXPECT_EQ(files[0].content, mask_secret("password=hunter2hunter") + "\n");
    EXPECT_FALSE(files[1].content.has_value());
    EXPECT_EQ(files[2].content, "plain\n");
}

}  // namespace
}  // namespace tarvelline::security
