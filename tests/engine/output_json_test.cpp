/*
 * Tests the JSON output: the float and string writers, the indenting JsonWriter, and
 * JsonFormatter's documents with and without a repository map. Small helpers wrap append_json_f32
 * and append_json_string so that each case compares one returned string. Whole documents are
 * checked against a golden file, an exact literal or substrings. These checks fix member order,
 * two-space indenting and null for absent values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "output/json_formatter.hpp"
#include "output/json_writer.hpp"
#include "output_test_support.hpp"

namespace {

using namespace tarvelline::output;
using output_test::demo_map;
using output_test::demo_repository;

// append_json_f32 appends to a buffer, so starting from an empty string isolates one number.
std::string f32_text(float value) {
    std::string out;
    append_json_f32(out, value);
    return out;
}

std::string string_text(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

TEST(OutputJson, GoldenDocumentWithMap) {
    output_test::expect_golden(JsonFormatter{}.format_with_map(demo_repository(), demo_map()), "demo.json");
}

// The expected rules are: the shortest digits that read back, .0 added to integral values,
// exponent form below 1e-6 and from 1e13 up, and null for NaN and both infinities. For example 1/3
// prints 0.33333334, and 9999999000000 stays decimal while 1e13 turns into 1e+13.
TEST(OutputJson, F32Numbers) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::string>> cases = {
        {0.5f, "0.5"},
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {12.5f, "12.5"},
        {100.0f, "100.0"},
        {-2.25f, "-2.25"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {1.0f / 3.0f, "0.33333334"},
        {0.000001f, "0.000001"},
        {0.0000015f, "0.0000015"},
        {0.0000001f, "1e-7"},
        {0.00000015f, "1.5e-7"},
        {-0.00000015f, "-1.5e-7"},
        {9999999000000.0f, "9999999000000.0"},
        {1e13f, "1e+13"},
        {1.5e13f, "1.5e+13"},
        {16777216.0f, "16777216.0"},
        {123456790.0f, "123456790.0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::nanf(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(f32_text(value), text) << text;
}

// Every printed number reads back to the same f32, across the whole exponent range.
TEST(OutputJson, F32DigitsRoundTrip) {
    // Walk the positive finite bit patterns with a stride that visits every
    // exponent many times, plus the neighbours of both range limits.
    std::vector<float> values;
    // A stride of 7919 from 1 up to 0x7F800000, the bit pattern of infinity, gives about 270
    // thousand positive finite floats, denormals included.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 7919) values.push_back(std::bit_cast<float>(bits));
    // 1e-6 and 1e13 bound the decimal form, and nextafter adds the float just below and just above
    // each.
    for (const float limit : {0.000001f, 1e13f}) {
        values.push_back(limit);
        values.push_back(std::nextafter(limit, 0.0f));
        values.push_back(std::nextafter(limit, 1e30f));
    }
    for (const float v : values) {
        const std::string text = f32_text(v);
        // strtof of the text must give exactly the same float, not merely a near one.
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        const bool exponent = text.find('e') != std::string::npos;
        // Exponent form appears exactly when v lies outside [1e-6, 1e13).
        ASSERT_EQ(exponent, v < 0.000001f || v >= 1e13f) << text;
        if (!exponent) {
            // Decimal output always has a point, e.g. 100.0, so it reads back as a float.
            ASSERT_NE(text.find('.'), std::string::npos) << text;
        }
        // Negation only prefixes a minus sign; the digits stay the same.
        ASSERT_EQ(f32_text(-v), "-" + text);
    }
}

TEST(OutputJson, StringEscapes) {
    // The slash is left as it is, while quote and backslash get a backslash.
    EXPECT_EQ(string_text("a\"b\\c/d"), "\"a\\\"b\\\\c/d\"");
    EXPECT_EQ(string_text("\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\"");
    EXPECT_EQ(string_text(std::string("\0\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\"");
    EXPECT_EQ(string_text("\x0b\x1b"), "\"\\u000b\\u001b\"");
    // Multi-byte UTF-8 is copied unchanged rather than escaped.
    EXPECT_EQ(string_text("caf\xc3\xa9 \xf0\x9f\x98\x80"), "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"");
    EXPECT_EQ(string_text(""), "\"\"");
}

// The layout rule is two spaces per level and each element on its own line, with empty arrays and
// objects written as [] and {}.
TEST(OutputJson, WriterLayout) {
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.end_array();
    w.key("b");
    w.begin_object();
    w.end_object();
    w.key("c");
    w.begin_array();
    w.value(1u);
    w.begin_object();
    w.member("x", "y");
    w.end_object();
    w.null();
    w.end_array();
    w.end_object();
    EXPECT_EQ(out,
              "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"x\": \"y\"\n    },\n    null\n  ]\n}");
}

// Without a map only repository is written: absent metadata values are null, empty lists are [],
// and each of the nine token families is 0.
TEST(OutputJson, DocumentWithoutMapHasOnlyTheRepository) {
    tarvelline::model::Repository repo;
    repo.name = "e";
    repo.path = "/e";
    EXPECT_EQ(JsonFormatter{}.format(repo),
              "{\n"
              "  \"repository\": {\n"
              "    \"name\": \"e\",\n"
              "    \"path\": \"/e\",\n"
              "    \"files\": [],\n"
              "    \"metadata\": {\n"
              "      \"total_files\": 0,\n"
              "      \"total_lines\": 0,\n"
              "      \"total_tokens\": {\n"
              "        \"o200k\": 0,\n"
              "        \"cl100k\": 0,\n"
              "        \"claude\": 0,\n"
              "        \"gemini\": 0,\n"
              "        \"llama\": 0,\n"
              "        \"mistral\": 0,\n"
              "        \"deepseek\": 0,\n"
              "        \"qwen\": 0,\n"
              "        \"cohere\": 0,\n"
              "        \"grok\": 0\n"
              "      },\n"
              "      \"languages\": [],\n"
              "      \"framework\": null,\n"
              "      \"description\": null,\n"
              "      \"branch\": null,\n"
              "      \"commit\": null,\n"
              "      \"directory_structure\": null,\n"
              "      \"external_dependencies\": [],\n"
              "      \"git_history\": null\n"
              "    }\n"
              "  }\n"
              "}");
    EXPECT_EQ(JsonFormatter{}.name(), "json");
}

TEST(OutputJson, EmptyMapKeepsAllMembers) {
    tarvelline::model::Repository repo;
    // An empty map still writes all its members with empty values, and map is the last member of
    // the document.
    const std::string doc = JsonFormatter{}.format_with_map(repo, {});
    EXPECT_TRUE(doc.ends_with("  \"map\": {\n"
                              "    \"summary\": \"\",\n"
                              "    \"key_symbols\": [],\n"
                              "    \"module_graph\": {\n"
                              "      \"nodes\": [],\n"
                              "      \"edges\": []\n"
                              "    },\n"
                              "    \"file_index\": [],\n"
                              "    \"token_count\": 0\n"
                              "  }\n"
                              "}"))
        << doc;
}

TEST(OutputJson, ContentControlCharactersAndGitHistory) {
    auto repo = demo_repository();
    // resize(1) keeps only the first demo file, so its content is the one searched.
    repo.files.resize(1);
    repo.files[0].content = std::string("a\tb\0c", 5);
    tarvelline::model::GitHistory history;
    history.commits.push_back({"h", "s", "a", "d", "m"});
    history.changed_files.push_back({"p", "M", std::nullopt});
    // A changed file without a diff omits the diff_content key, unlike the metadata values above,
    // which print null.
    history.changed_files.push_back({"q", "A", std::string("+x")});
    repo.metadata.git_history = history;
    const std::string doc = JsonFormatter{}.format(repo);
    EXPECT_NE(doc.find("\"content\": \"a\\tb\\u0000c\"\n"), std::string::npos);
    EXPECT_NE(doc.find("      \"git_history\": {\n"
                       "        \"commits\": [\n"
                       "          {\n"
                       "            \"hash\": \"h\",\n"
                       "            \"short_hash\": \"s\",\n"
                       "            \"author\": \"a\",\n"
                       "            \"date\": \"d\",\n"
                       "            \"message\": \"m\"\n"
                       "          }\n"
                       "        ],\n"
                       "        \"changed_files\": [\n"
                       "          {\n"
                       "            \"path\": \"p\",\n"
                       "            \"status\": \"M\"\n"
                       "          },\n"
                       "          {\n"
                       "            \"path\": \"q\",\n"
                       "            \"status\": \"A\",\n"
                       "            \"diff_content\": \"+x\"\n"
                       "          }\n"
                       "        ]\n"
                       "      }\n"),
              std::string::npos)
        << doc;
}

// A path with bytes that are not UTF-8 must not turn the whole document into
// an empty "success": the path is written with U+FFFD, like relative_path.
TEST(OutputJson, NonUtf8PathsAreConvertedLossily) {
    auto repo = demo_repository();
    // The literal is split so the hex escape ends at ff and the following e stays a letter.
    repo.path = "/work/d\xff" "emo";
    // \xc3 followed by a is an incomplete sequence, replaced by one U+FFFD (EF BF BD) as the
    // checks below expect.
    repo.files[0].path = "/work/d\xff" "emo/src/m\xc3" "ain.rs";
    const std::string doc = JsonFormatter{}.format_with_map(repo, demo_map());
    ASSERT_FALSE(doc.empty());
    EXPECT_NE(doc.find("    \"path\": \"/work/d\xef\xbf\xbd" "emo\",\n"), std::string::npos);
    EXPECT_NE(doc.find("\"path\": \"/work/d\xef\xbf\xbd" "emo/src/m\xef\xbf\xbd" "ain.rs\",\n"), std::string::npos);
    // The output without a map must not come back empty either.
    EXPECT_FALSE(JsonFormatter{}.format(repo).empty());
}

}  // namespace
