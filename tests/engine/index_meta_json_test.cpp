/*
 * These tests cover writing and reading IndexMeta as JSON. index_meta_json writes a fixed,
 * indented layout, and parse_index_meta returns either an IndexMeta or a JsonError whose text
 * names the fault together with its line and column. The tests pin the exact written bytes and
 * check that they read back, and they list inputs the reader accepts: any key order, unknown keys
 * that are skipped, and a positional seven-element array. They also check each refusal message
 * word for word and show that deep nesting is refused before the stack runs out.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "index/meta_json.hpp"
#include "small_stack.hpp"

using namespace tarvelline::index;

namespace {

// These are the exact bytes for sample_meta, with two-space indents, keys in a fixed order and an
// absent commit_hash written as null. Version 1 and both counts of 0 appear although sample_meta
// sets none of them, so they are IndexMeta's defaults.
const char* const kWritten =
    "{\n"
    "  \"version\": 1,\n"
    "  \"repo_name\": \"x\",\n"
    "  \"commit_hash\": null,\n"
    "  \"created_at\": 300,\n"
    "  \"file_count\": 0,\n"
    "  \"symbol_count\": 0,\n"
    "  \"index_size_bytes\": 17\n"
    "}";

IndexMeta sample_meta() {
    IndexMeta meta;
    meta.repo_name = "x";
    meta.created_at = 300;
    meta.index_size_bytes = 17;
    return meta;
}

// Returning "(parsed)" on success lets both refusals and successes be checked as plain string
// comparisons.
std::string error_of(const std::string& text) {
    const auto parsed = parse_index_meta(text);
    if (const auto* error = std::get_if<tarvelline::json::JsonError>(&parsed)) return error->text;
    return "(parsed)";
}

TEST(IndexMetaJson, WrittenBytesAreExactAndReadBack) {
    EXPECT_EQ(index_meta_json(sample_meta()), kWritten);
    const auto parsed = parse_index_meta(kWritten);
    ASSERT_TRUE(std::holds_alternative<IndexMeta>(parsed));
    EXPECT_EQ(std::get<IndexMeta>(parsed), sample_meta());

    IndexMeta escaped = sample_meta();
    escaped.repo_name = "a\"b\\c\x01\t\x7f\xC3\xA9";
    escaped.commit_hash = "abc123";
    // The largest u32 and u64 values check that integers round-trip across their full range.
    escaped.version = 4294967295u;
    escaped.created_at = 18446744073709551615u;
    const std::string text = index_meta_json(escaped);
    EXPECT_NE(text.find("\"repo_name\": \"a\\\"b\\\\c\\u0001\\t\x7f\xC3\xA9\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"commit_hash\": \"abc123\""), std::string::npos);
    EXPECT_EQ(std::get<IndexMeta>(parse_index_meta(text)), escaped);
}

TEST(IndexMetaJson, AcceptsAnyKeyOrderExtraKeysAndTheArrayForm) {
    const std::string accepted[] = {
        R"({"index_size_bytes":17,"symbol_count":0,"file_count":0,"created_at":300,"commit_hash":null,"repo_name":"x","version":1})",
        R"({"version":1,"extra":{"deep":[1,2.5e3,"s",true,false,null,{}]},"repo_name":"x","commit_hash":null,)"
        R"("created_at":300,"file_count":0,"symbol_count":0,"index_size_bytes":17,"more":[]})",
        R"( [1, "x", null, 300, 0, 0, 17] )",
        " \t\r\n" + std::string(kWritten) + "\n\n",
        R"({"version":1,"repo_name":"\u0078","commit_hash":null,"created_at":300,"file_count":0,"symbol_count":0,"index_size_bytes":17})",
    };
    for (const std::string& text : accepted) {
        const auto parsed = parse_index_meta(text);
        ASSERT_TRUE(std::holds_alternative<IndexMeta>(parsed)) << text << "\n" << error_of(text);
        EXPECT_EQ(std::get<IndexMeta>(parsed), sample_meta()) << text;
    }
    // The escaped surrogate pair must combine into a single four-byte UTF-8 sequence, and the
    // escaped solidus must become a plain slash.
    const auto surrogate = parse_index_meta(
        R"({"version":1,"repo_name":"\ud83d\ude00\/","commit_hash":"c","created_at":0,"file_count":1,"symbol_count":2,"index_size_bytes":3})");
    ASSERT_TRUE(std::holds_alternative<IndexMeta>(surrogate));
    EXPECT_EQ(std::get<IndexMeta>(surrogate).repo_name, "\xF0\x9F\x98\x80/");
}

TEST(IndexMetaJson, RefusalsNameTheFaultAndItsPlace) {
    // The body leaves out both version and symbol_count, so each case adds them as needed, and the
    // first case omits symbol_count altogether.
    const std::string body = R"("repo_name":"x","commit_hash":null,"created_at":300,"file_count":0,"index_size_bytes":17)";
    const std::pair<std::string, std::string> cases[] = {
        {"{\"version\":1," + body + "}", "missing field `symbol_count` at line 1 column 103"},
        {"{\"version\":1,\"version\":1," + body + ",\"symbol_count\":0}", "duplicate field `version` at line 1 column 14"},
        {"", "EOF while parsing a value at line 1 column 1"},
        {"   \n  ", "EOF while parsing a value at line 2 column 3"},
        {"5", "invalid type: integer `5`, expected struct IndexMeta at line 1 column 1"},
        {"\"meta\"", "invalid type: string \"meta\", expected struct IndexMeta at line 1 column 1"},
        {"[1, \"x\", null, 300, 0, 0]", "invalid length 6, expected struct IndexMeta with 7 elements at line 1 column 26"},
        {"[1, \"x\", null, 300, 0, 0, 17, 18]", "trailing characters in array: expected 7 elements at line 1 column 29"},
        {"[]", "invalid length 0, expected struct IndexMeta with 7 elements at line 1 column 3"},
        {"[4294967296, \"x\", null, 300, 0, 0, 17]", "invalid value: integer `4294967296`, expected u32 at line 1 column 2"},
        {"[-1, \"x\", null, 300, 0, 0, 17]", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
        {"[1, \"x\", null, 3.5, 0, 0, 17]", "invalid type: floating point `3.5`, expected u64 at line 1 column 16"},
        {"[1, \"x\", null, 18446744073709551616, 0, 0, 17]",
         "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 16"},
        {"[1, 7, null, 300, 0, 0, 17]", "invalid type: integer `7`, expected a string at line 1 column 5"},
        {"[1, \"x\", true, 300, 0, 0, 17]", "invalid type: boolean `true`, expected a string at line 1 column 10"},
        {"[\"1\", \"x\", null, 300, 0, 0, 17]", "invalid type: string \"1\", expected u32 at line 1 column 2"},
        {std::string(kWritten) + " x", "trailing characters at line 9 column 3"},
        {"{\"version\":1,}", "trailing comma at line 1 column 14"},
        {"{\"version\" 1}", "expected `:` at line 1 column 12"},
        {"{version:1}", "key must be a string at line 1 column 2"},
        {"{\"version\":1", "EOF while parsing an object at line 1 column 13"},
        {"[1, \"x\\q\", null, 300, 0, 0, 17]", "invalid escape at line 1 column 8"},
        {"[1, \"x\ty\", null, 300, 0, 0, 17]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
        {"[1, \"\\ud800\", null, 300, 0, 0, 17]", "lone leading surrogate in hex escape at line 1 column 12"},
        {"{\"extra\":[01]}", "expected `,` or `]` at line 1 column 12"},
        {"{\"extra\":tru}", "expected ident at line 1 column 10"},
        {"{\"extra\":[1,]}", "trailing comma at line 1 column 13"},
    };
    // Each message is compared whole, so its wording and its position must both match.
    for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(text), expected) << text;
}

// The parse runs inside run_with_small_stack, so 100000 levels must end in a recursion limit error
// rather than a stack overflow.
TEST(IndexMetaJson, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    run_with_small_stack([] {
        // Both forms are left unclosed, so the depth limit has to trip before the reader reaches
        // the end of the input and reports EOF.
        for (const char* open : {"[", "{\"k\":"}) {
            std::string nested = "{\"extra\":";
            for (int i = 0; i < 100000; ++i) nested += open;
            EXPECT_NE(error_of(nested).find("recursion limit exceeded"), std::string::npos) << open;
        }
        // Nesting within the limit is skipped like any extra value.
        std::string fine = "{\"extra\":" + std::string(100, '[') + std::string(100, ']') + ",";
        fine += R"("version":1,"repo_name":"x","commit_hash":null,"created_at":300,"file_count":0,"symbol_count":0,"index_size_bytes":17})";
        // Nesting 100 levels deep parses, so the limit lies between 100 and 100000 levels.
        EXPECT_EQ(error_of(fine), "(parsed)");
    });
}

}  // namespace
