/*
 * Derives topic tags for a parser symbol by keyword matching. Each rule tests substrings, exact
 * names, or prefixes and suffixes of the lower-cased name, the name as written or the signature,
 * and adds its fixed label when any test holds; the rules run in a fixed sequence, so the list
 * follows that sequence.
 */
#include "embedding/semantic_tags.hpp"

#include <initializer_list>
#include <string_view>

#include "text/unicode_case.hpp"

namespace tarvelline::embedding {
namespace {

using Words = std::initializer_list<std::string_view>;

// Plain substring search with no word boundaries: the lower-cased name "get_option" holds "option"
// and "io", so it is tagged cli, config and io.
bool contains_any(std::string_view text, Words words) {
    for (std::string_view w : words) {
        if (text.find(w) != std::string_view::npos) return true;
    }
    return false;
}

bool equals_any(std::string_view text, Words words) {
    for (std::string_view w : words) {
        if (text == w) return true;
    }
    return false;
}

bool starts_with_any(std::string_view text, Words words) {
    for (std::string_view w : words) {
        if (text.starts_with(w)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> semantic_tags(const parser::Symbol& symbol) {
    const std::string_view name = symbol.name;
    // Most rules read `low`, the full Unicode lower-casing of the name; the test rule also reads
    // `name` as written, so its "Test" match is case-sensitive.
    const std::string lower_name = text::to_lower_full(name);
    const std::string_view low = lower_name;
    // A symbol without a signature gets an empty view, so the signature-only rules (async,
    // deprecated, public-api) never hold for it.
    const std::string_view sig = symbol.signature ? std::string_view(*symbol.signature) : std::string_view();

    std::vector<std::string> tags;
    auto tag = [&](bool holds, const char* label) {
        if (holds) tags.emplace_back(label);
    };

    // Async is judged from the signature alone; the name plays no part.
    tag(contains_any(sig, {"async", "await", "suspend"}), "async");
    tag(contains_any(low, {"thread", "mutex", "lock", "spawn", "parallel", "goroutine", "channel"}) ||
            contains_any(sig, {"Mutex", "RwLock", "Arc", "chan ", "<-chan", "chan<-", "sync.", "WaitGroup"}),
        "concurrency");
    tag(contains_any(low, {"password", "token", "secret", "auth", "crypt", "hash", "permission"}) ||
            contains_any(sig, {"password", "token", "secret"}),
        "security");
    tag(contains_any(low, {"error", "exception", "panic", "unwrap"}) || contains_any(sig, {"Error", "Result"}),
        "error-handling");
    // Besides the substrings, any lower-cased name starting with "db" counts, e.g. "dbpool".
    tag(contains_any(low, {"query", "sql", "database", "db_", "repository", "transaction"}) || low.starts_with("db"),
        "database");
    tag(contains_any(low, {"http", "request", "response", "endpoint", "route", "handler", "middleware"}), "http");
    tag(contains_any(low, {"command", "cli", "arg", "flag", "option", "subcommand"}), "cli");
    tag(contains_any(low, {"config", "setting", "preference", "option", "env"}), "config");
    tag(contains_any(low, {"log", "trace", "debug", "warn", "info", "metric"}), "logging");
    tag(contains_any(low, {"cache", "memoize", "invalidate"}), "cache");
    tag(contains_any(low, {"valid", "check", "verify", "assert", "sanitize"}), "validation");
    tag(contains_any(low, {"serial", "deserial", "json", "xml", "yaml", "toml", "encode", "decode", "parse", "format"}),
        "serialization");
    tag(contains_any(low, {"file", "read", "write", "path", "dir", "fs", "io"}), "io");
    tag(contains_any(low, {"socket", "connect", "network", "tcp", "udp", "client", "server"}), "network");
    // Whole-name matches, fixed prefixes and one suffix: "create_user" and "user_new" qualify,
    // "recreate" does not.
    tag(equals_any(low, {"new", "init", "setup", "create"}) || starts_with_any(low, {"new_", "init_", "create_"}) ||
            low.ends_with("_new"),
        "init");
    // "close" matches anywhere, so "enclose" counts, while "drop" must be the entire name.
    tag(contains_any(low, {"cleanup", "teardown", "close", "dispose", "shutdown"}) || low == "drop", "cleanup");
    // Example: "TestParser" holds "Test" and "parse_test" ends in "_test", but "testParser" meets
    // none of the name checks.
    tag(contains_any(low, {"mock", "stub", "fixture"}) || name.starts_with("test_") || name.ends_with("_test") ||
            name.find("Test") != std::string_view::npos,
        "test");
    tag(contains_any(sig, {"deprecated", "Deprecated"}), "deprecated");
    // Prefix test on the raw signature: "pub(crate) fn" or leading white space fails it.
    tag(starts_with_any(sig, {"pub fn", "pub async fn", "export"}), "public-api");
    tag(contains_any(low, {"model", "train", "predict", "inference", "neural", "embedding", "classifier", "regressor",
                           "optimizer", "loss", "gradient", "backprop", "forward", "layer", "activation", "weight",
                           "bias", "epoch", "batch"}) ||
            contains_any(sig, {"torch", "tensorflow", "keras", "sklearn", "nn.", "nn::"}),
        "ml");
    tag(contains_any(low, {"dataframe", "dataset", "tensor", "numpy", "pandas", "array", "matrix", "vector", "feature",
                           "preprocess", "normalize", "transform", "pipeline", "etl", "aggregate", "groupby",
                           "pivot"}) ||
            contains_any(sig, {"pd.", "np.", "DataFrame", "ndarray"}),
        "data-science");
    return tags;
}

}  // namespace tarvelline::embedding
