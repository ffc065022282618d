/*
 * Picks the key symbols of the repository map and the text shown for each. select_key_symbols
 * walks the nodes of a SymbolRanking's graph and drops imports and trivial names. It multiplies
 * the score of symbols in entry-point files, or with entry-point names, by kEntryPointBoost,
 * orders them with importance::stable_order and keeps the first `limit`. Each kept symbol becomes
 * a RankedSymbol whose summary symbol_summary builds from first_text_line and first_chars. The
 * name and path tests compare the full Unicode lower-case form against fixed tables.
 */
#include "repomap/key_symbols.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "importance/stable_order.hpp"
#include "repomap/kind_word.hpp"
#include "system/fork_guard.hpp"
#include "text/unicode_case.hpp"
#include "text/white_space.hpp"

namespace tarvelline::repomap {

namespace {

// Every entry is lower case because is_trivial_symbol_name lowers the name before the lookup; an
// entry with an upper-case letter could never match.
constexpr std::string_view kTrivialSymbolNames[] = {
    "len", "length", "size", "count", "is_empty", "isempty", "capacity", "get", "set", "get_mut",
    "get_ref", "as_ref", "as_mut", "as_str", "as_bytes", "as_slice", "as_ptr", "getvalue", "setvalue",
    "getname", "setname", "path", "name", "id", "key", "value", "data", "type", "kind", "index",
    "parent", "children", "child", "root", "node", "iter", "iter_mut", "into_iter", "next", "peek",
    "has_next", "hasnext", "each", "foreach", "for_each", "enumerate", "zip", "chain", "cycle", "push",
    "pop", "shift", "unshift", "append", "extend", "insert", "remove", "delete", "clear", "add", "put",
    "first", "last", "front", "back", "head", "tail", "keys", "values", "items", "entries", "pairs",
    "into", "from", "clone", "copy", "dup", "to_string", "tostring", "to_str", "str", "to_owned",
    "to_vec", "to_bytes", "to_path", "to_array", "toarray", "to_list", "tolist", "to_dict", "todict",
    "to_map", "to_json", "tojson", "from_json", "fromjson", "to_a", "to_s", "to_h", "to_i", "to_f",
    "valueof", "parse_int", "parseint", "parse_float", "parsefloat", "eq", "ne", "cmp", "partial_cmp",
    "hash", "hashcode", "gethashcode", "equals", "compare", "compareto", "compare_to", "min", "max",
    "clamp", "abs", "default", "drop", "deref", "deref_mut", "finalize", "dispose", "close", "open",
    "read", "write", "flush", "seek", "sub", "mul", "div", "rem", "neg", "sum", "product", "unwrap",
    "expect", "ok", "err", "is_some", "is_none", "is_ok", "is_err", "map", "and_then", "or_else",
    "unwrap_or", "unwrap_or_else", "unwrap_or_default", "filter", "filter_map", "flatten", "take",
    "skip", "collect", "getordefault", "orelse", "orelsethrow", "fmt", "display", "debug", "repr",
    "inspect", "string", "description", "exists", "is_valid", "isvalid", "is_dir", "isdir", "is_file",
    "isfile", "contains", "has", "include", "includes", "member", "startswith", "starts_with",
    "endswith", "ends_with", "isnil", "is_nil", "isnull", "is_null", "isundefined", "__init__",
    "__str__", "__repr__", "__len__", "__hash__", "__eq__", "__getitem__", "__setitem__",
    "__delitem__", "__contains__", "__iter__", "__next__", "__enter__", "__exit__", "__add__",
    "__sub__", "__mul__", "__div__", "__call__", "__bool__", "__int__", "__float__", "constructor",
    "prototype", "apply", "call", "bind", "then", "catch", "finally", "resolve", "reject",
    "getprototypeof", "setprototypeof", "error", "less", "swap", "servehttp", "readfrom", "writeto",
    "begin", "end", "cbegin", "cend", "rbegin", "rend", "empty", "reserve", "resize", "shrink_to_fit",
    "emplace", "emplace_back", "emplace_front", "getclass", "notify", "notifyall", "wait", "iterator",
    "listiterator", "spliterator", "stream", "parallelstream", "initialize", "method_missing",
    "respond_to", "attr_reader", "attr_writer", "attr_accessor", "unapply", "canequal",
    "productarity", "productelement", "productprefix",
};

// Matched with ends_with on the lowered path, so a path such as "src/Main.RS" matches "main.rs";
// the entries must stay lower case.
constexpr std::array<std::string_view, 44> kEntryPointPathSuffixes = {
    "main.rs", "lib.rs", "mod.rs", "main.py", "__init__.py", "__main__.py", "app.py", "wsgi.py",
    "asgi.py", "index.ts", "index.js", "index.tsx", "index.jsx", "main.ts", "main.js", "app.ts",
    "app.js", "server.ts", "server.js", "main.go", "main.java", "application.java", "main.kt",
    "application.kt", "main.c", "main.cpp", "main.cc", "main.cxx", "program.cs", "startup.cs",
    "application.rb", "config.ru", "index.php", "app.php", "main.swift", "appdelegate.swift",
    "main.scala", "application.scala", "application.ex", "router.ex", "main.hs", "core.clj", "main.sh",
    "entrypoint.sh",
};

// Compared for whole equality after lowering, so "Main" matches "main" but "main_loop" matches
// nothing.
constexpr std::array<std::string_view, 17> kEntryPointSymbolNames = {
    "run", "app", "main", "init", "boot", "start", "entry", "setup", "launch", "server", "execute",
    "program", "configure", "bootstrap", "entrypoint", "application", "entry_point",
};

const std::unordered_set<std::string_view>& trivial_names() {
    // The set is built by the lambda passed to get. Its views point into kTrivialSymbolNames,
    // which has static storage, so they stay valid for the life of the program.
    static system::ProcessValue<std::unordered_set<std::string_view>> set;
    return set.get([] {
        return std::unordered_set<std::string_view>(std::begin(kTrivialSymbolNames), std::end(kTrivialSymbolNames));
    });
}

// Prefix of `line` holding its first `max_chars` UTF-8 characters, and
// whether the line is longer than that.
std::pair<std::string_view, bool> first_chars(std::string_view line, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so in valid
        // UTF-8 a multi-byte character counts once and the cut falls between characters.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;  // continuation byte
        // The cut is made at the lead byte of character max_chars + 1. For "héllo" with max_chars
        // 2, i stops at 3 (the 'l') and returns "hé" with true.
        if (chars == max_chars) return {line.substr(0, i), true};
        ++chars;
    }
    // A line of exactly max_chars characters reaches the end and reports false, so it is returned
    // uncut.
    return {line, false};
}

}  // namespace

bool is_trivial_symbol_name(std::string_view name) {
    // Lowering first lets names such as "Get" or "LEN" match the lower-case table.
    return trivial_names().contains(text::to_lower_full(name));
}

bool is_entry_point_path(std::string_view relative_path) {
    const std::string lower = text::to_lower_full(relative_path);
    // A path containing "cmd/" anywhere counts, e.g. "tools/cmd/server/x.go", whatever its file
    // name.
    if (lower.find("cmd/") != std::string::npos) return true;
    return std::any_of(kEntryPointPathSuffixes.begin(), kEntryPointPathSuffixes.end(),
                       [&](std::string_view s) { return lower.ends_with(s); });
}

bool is_entry_point_symbol_name(std::string_view name) {
    const std::string lower = text::to_lower_full(name);
    return std::find(kEntryPointSymbolNames.begin(), kEntryPointSymbolNames.end(), lower) !=
           kEntryPointSymbolNames.end();
}

std::optional<std::string> first_text_line(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text::trim_white_space(text.substr(start, nl - start));
        if (!line.empty()) return std::string(line);
        // When nl is text.size(), start moves one past the end and the loop stops. An empty or
        // all-blank text therefore yields nullopt.
        start = nl + 1;
    }
    return std::nullopt;
}

std::optional<std::string> symbol_summary(const model::Symbol& symbol) {
    std::optional<std::string> line;
    if (symbol.docstring) line = first_text_line(*symbol.docstring);
    // The signature is used only when there is no docstring or the docstring has no non-blank
    // line.
    if (!line && symbol.signature) line = first_text_line(*symbol.signature);
    if (!line) return std::nullopt;
    const auto [head, longer] = first_chars(*line, kSummaryMaxChars);
    // A line no longer than kSummaryMaxChars is returned whole, without "...".
    if (!longer) return line;
    // Trailing white space of the head is dropped before "..." is appended, so 120 characters
    // ending in a space become 119 characters plus "...".
    std::string cut(text::trim_end_white_space(head));
    cut.append("...");
    return cut;
}

std::vector<RankedSymbol> select_key_symbols(const model::Repository& repo, const SymbolRanking& ranking,
                                             std::uint64_t limit) {
    const SymbolGraph& g = ranking.graph;
    struct Candidate {
        std::uint32_t node;
        double score;  // boosted
    };
    std::vector<Candidate> candidates;
    // -1 means not yet tested. The path test lowers the path and scans 44 suffixes, so it runs at
    // most once per file however many symbols the file has.
    std::vector<signed char> entry_file(repo.files.size(), -1);  // per-file cache of is_entry_point_path
    for (std::uint32_t i = 0; i < g.nodes.size(); ++i) {
        const auto [fi, si] = g.nodes[i];
        const model::Symbol& sym = repo.files[fi].symbols[si];
        // Imports and trivial names are dropped before scoring, so they never take one of the
        // `limit` places.
        if (sym.kind == model::SymbolKind::Import || is_trivial_symbol_name(sym.name)) continue;
        double score = ranking.node_scores[i];
        if (entry_file[fi] < 0) entry_file[fi] = is_entry_point_path(repo.files[fi].relative_path) ? 1 : 0;
        // Either test alone boosts, and both together still multiply only once: a score of 0.2 for
        // "main" in main.rs becomes 0.3.
        if (entry_file[fi] == 1 || is_entry_point_symbol_name(sym.name)) score = score * kEntryPointBoost;
        candidates.push_back({i, score});
    }
    // Highest first; equal scores (and NaN, equal to everything) keep node order.
    const auto order = importance::stable_order(
        candidates.size(), [&](std::size_t a, std::size_t b) { return candidates[a].score > candidates[b].score; });

    // `limit` may exceed the candidate count, so the minimum is taken; a limit of 0 gives an empty
    // result.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(limit, order.size()));
    std::vector<RankedSymbol> out;
    out.reserve(kept);
    for (std::size_t k = 0; k < kept; ++k) {
        const std::uint32_t node = candidates[order[k]].node;
        const auto [fi, si] = g.nodes[node];
        const model::RepoFile& file = repo.files[fi];
        const model::Symbol& sym = file.symbols[si];
        RankedSymbol r;
        r.name = sym.name;
        r.kind = std::string(symbol_kind_word(sym.kind));
        r.file = file.relative_path;
        r.line = sym.start_line;
        r.signature = sym.signature;
        r.summary = symbol_summary(sym);
        r.references = sym.references;
        // The rank is the 1-based position in the boosted order, clamped to fit in 32 bits.
        r.rank = static_cast<std::uint32_t>(std::min<std::size_t>(k + 1, UINT32_MAX));
        // The importance reports the unboosted score from node_scores, so an entry-point symbol
        // can rank above one whose importance is larger.
        r.importance = static_cast<float>(ranking.node_scores[node]);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace tarvelline::repomap
