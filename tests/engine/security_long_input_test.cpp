// Hostile input: multi-megabyte lines and many hits must stay linear.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "security/security.hpp"

namespace tarvelline::security {
namespace {

std::string repeat_to(std::string_view unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out.append(unit);
    return out;
}

TEST(SecurityLongInput, PathologicalLinesFinishQuickly) {
    constexpr std::size_t kSize = 4u << 20;
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"eyJ", repeat_to("eyJ", kSize)},
        {"A", repeat_to("A", kSize)},
        {"eyJ segments", repeat_to("eyJ.", kSize)},
        {"AKIA", repeat_to("AKIA", kSize)},
        {"ghp_", repeat_to("ghp_", kSize)},
        {"sk-ant-", repeat_to("sk-ant-", kSize)},
        {"xoxb prefix", repeat_to("xoxb-1234567890-", kSize)},
        {"assignments", repeat_to("api_key=secret=token:password=", kSize)},
        {"quoted assignments", repeat_to("\"token\" : '", kSize)},
        {"aws secret key word", repeat_to("aws_secret_access_key=", kSize)},
        {"one huge password", "password=" + repeat_to("A", kSize)},
        {"one huge url", "redis://" + repeat_to("\xE2\x82\xAC", kSize)},
        {"url credentials without an end", "redis://" + repeat_to("u:p:", kSize)},
        {"assigned code", repeat_to("password = get_password(x) token = table_of_tokens_by_name[i] ", kSize)},
        {"one huge assigned member chain", "password=" + repeat_to("a.b", kSize)},
        {"unicode whitespace", repeat_to("password\xE3\x80\x80", kSize)},
        {"many hits on one line", repeat_to("password=hunter2hunter ", kSize)},
        {"many lines with hits", repeat_to("password=hunter2hunter\n", kSize)},
        {"key headers without END", repeat_to("-----BEGIN PRIVATE KEY-----\n", kSize)},
        {"key headers on one line", repeat_to("-----BEGIN RSA PRIVATE KEY-----", kSize)},
        {"key blocks", repeat_to("-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----\n", kSize)},
        {"short declarations", repeat_to("password:=token := apiKey:=", kSize)},
        {"raw string openers", repeat_to("password = u8R\"delimiter_16ch(", kSize)},
        {"one huge raw string", "password = R\"(" + repeat_to("hunter2", kSize)},
        {"openers at line ends", repeat_to("token = r##\"\npassword = $@\"\napiKey = R\"(\n", kSize)},
        {"wide strings", repeat_to("password=L\"u8\"", kSize)},
        {"example words", repeat_to("Example ", kSize)},
        {"spaces", repeat_to(" ", kSize)},
    };
    const SecurityScanner scanner = new_security_scanner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const auto found = find_secrets(scanner, c.text, "f");
        const auto mid = std::chrono::steady_clock::now();
        const std::string out = redact_content(scanner, c.text);
        const auto end = std::chrono::steady_clock::now();
        const double find_s = std::chrono::duration<double>(mid - start).count();
        const double redact_s = std::chrono::duration<double>(end - mid).count();
        // Generous: linear work on 4 MiB takes well under a second.
        EXPECT_LT(find_s, 10.0) << found.size() << " findings";
        EXPECT_LT(redact_s, 10.0);
        EXPECT_LE(out.size(), c.text.size());
    }
}

}  // namespace
}  // namespace tarvelline::security
