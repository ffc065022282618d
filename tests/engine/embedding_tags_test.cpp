/*
 * Checks semantic_tags against a table of names with optional signatures. Each row goes through
 * tags_of and must give the exact tag list, order included, so the table fixes both which rules
 * fire and the order their tags come out in.
 */
#include "embedding/semantic_tags.hpp"

#include <gtest/gtest.h>

namespace tarvelline::embedding {
namespace {

using Tags = std::vector<std::string>;

// Assigns the signature only when one is passed, so rows without one leave the symbol's signature
// at its default and only name rules can fire.
Tags tags_of(const char* name, const char* signature = nullptr) {
    parser::Symbol symbol;
    symbol.name = name;
    if (signature) symbol.signature = signature;
    return semantic_tags(symbol);
}

// The rows pin the edges. A bare test or run_tests gets nothing, while a test_ prefix, a _test
// suffix or a leading Test does. Drop matches in any letter case, but drop_table does not. A
// leading space or public static keeps pub and public from giving public-api. A lowercase mutex
// gives nothing, while Mutex<u8> gives concurrency.
TEST(EmbeddingTags, RulesHoldInTableOrder) {
    const struct {
        const char* name;
        const char* signature;
        Tags tags;
    } cases[] = {
        {"get_option", nullptr, {"cli", "config", "io"}},
        {"test", nullptr, {}},
        {"run_tests", nullptr, {}},
        {"test_login", nullptr, {"logging", "test"}},
        {"login_test", nullptr, {"logging", "test"}},
        {"TestParser", nullptr, {"serialization", "test"}},
        {"Drop", nullptr, {"cleanup"}},
        {"DROP", nullptr, {"cleanup"}},
        {"drop_table", nullptr, {}},
        {"new", nullptr, {"init"}},
        {"New", nullptr, {"init"}},
        {"Init", nullptr, {"init"}},
        {"SetUp", nullptr, {"init"}},
        {"create_user", nullptr, {"init"}},
        {"user_new", nullptr, {"init"}},
        {"renew", nullptr, {}},
        {"createUser", nullptr, {}},
        {"db", nullptr, {"database"}},
        {"mydb", nullptr, {}},
        {"fetch", "pub async fn fetch(url: &str) -> Result<Response, Error>", {"async", "error-handling", "public-api"}},
        {"main", "pub fn main()", {"public-api"}},
        {"add", "export function add(a, b)", {"public-api"}},
        {"main", "public static void main()", {}},
        {"main", " pub fn main()", {}},
        {"version", nullptr, {"io"}},
        {"TrainModel", nullptr, {"ml"}},
        {"guard", "fn guard(m: &mutex)", {}},
        {"guard", "fn guard(m: &Mutex<u8>)", {"concurrency"}},
        {"HTTPClient", nullptr, {"http", "cli", "network"}},
        {"old", "@Deprecated void old()", {"deprecated"}},
    };
    // The name is streamed into any failure message to find the row. Names such as main and guard
    // repeat, so those rows are told apart by the expected tags printed beside them.
    for (const auto& c : cases) EXPECT_EQ(tags_of(c.name, c.signature), c.tags) << c.name;
}

}  // namespace
}  // namespace tarvelline::embedding
