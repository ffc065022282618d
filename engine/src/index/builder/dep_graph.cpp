#include "index/builder/dep_graph.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <unordered_map>

#include <tbb/blocked_range.h>

#include "index/builder/call_rules.hpp"
#include "index/builder/call_tables.hpp"
#include "index/builder/member_visibility.hpp"
#include "index/builder/qualified_calls.hpp"
#include "index/import_resolution.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::index {
namespace {

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

// A set of 64-bit keys (open addressing, linear probing) that a worker clears
// and reuses file after file without freeing its table.
class PairSet {
public:
    // Whether `key` was new.
    bool insert(std::uint64_t key) {
        if ((used_.size() + 1) * 2 > slots_.size()) grow();
        std::size_t i = slot_of(key);
        while (slots_[i] != kEmpty) {
            if (slots_[i] == key) return false;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = key;
        used_.push_back(i);
        return true;
    }

    void clear() {
        for (const std::size_t i : used_) slots_[i] = kEmpty;
        used_.clear();
    }

private:
    // No pair of symbol ids is all ones (ids stay below the symbol count).
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::size_t slot_of(std::uint64_t key) const {
        key ^= key >> 31;
        key *= 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(key >> 17) & (slots_.size() - 1);
    }

    void grow() {
        std::vector<std::uint64_t> keys;
        keys.reserve(used_.size());
        for (const std::size_t i : used_) keys.push_back(slots_[i]);
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), kEmpty);
        used_.clear();
        for (const std::uint64_t key : keys) insert(key);
    }

    std::vector<std::uint64_t> slots_;
    std::vector<std::size_t> used_;  // filled slots, in insertion order
};

// A worker's reusable state for step 3: the targets of the file's distinct
// words, and the pairs seen.
struct ReferenceScratch {
    std::vector<std::uint32_t> targets;
    PairSet seen;
};

// Runs `file_pairs(file, scratch)` for each file on the worker pool, each
// worker reusing a Scratch of its own, and appends the pairs file by file to
// `forward` and, reversed, to `backward`.
template <class Scratch, class FilePairs>
void add_file_pairs(std::size_t file_count, FilePairs&& file_pairs, EdgeList& forward, EdgeList& backward) {
    std::vector<EdgeList> per_file(file_count);
    system::PerThread<Scratch> scratches;
    system::parallel_for(tbb::blocked_range<std::size_t>(0, file_count, 1),
                         [&](const tbb::blocked_range<std::size_t>& range) {
                             Scratch& scratch = scratches.local();
                             for (std::size_t f = range.begin(); f != range.end(); ++f) {
                                 per_file[f] = file_pairs(f, scratch);
                             }
                         });
    std::size_t total = 0;
    for (const EdgeList& pairs : per_file) total += pairs.size();
    forward.reserve(forward.size() + total);
    backward.reserve(backward.size() + total);
    for (EdgeList& pairs : per_file) {
        for (const auto& [from, to] : pairs) {
            forward.emplace_back(from, to);
            backward.emplace_back(to, from);
        }
        EdgeList().swap(pairs);
    }
}

// Step 1's resolving, on the worker pool, one job per file.
ResolvedImports resolve_imports(const SymbolIndex& index, const ImportResolver& resolver) {
    ResolvedImports out;
    out.targets.resize(index.files.size());
    out.imported.resize(index.files.size());
    system::parallel_for(tbb::blocked_range<std::size_t>(0, index.files.size(), 1),
                         [&](const tbb::blocked_range<std::size_t>& range) {
                             for (std::size_t f = range.begin(); f != range.end(); ++f) {
                                 const IndexFile& file = index.files[f];
                                 std::vector<std::vector<std::uint32_t>>& targets = out.targets[f];
                                 targets.reserve(file.imports.size());
                                 std::vector<std::uint32_t>& imported = out.imported[f];
                                 for (const Import& import : file.imports) {
                                     targets.push_back(resolver.resolve(import, file.id));
                                     imported.insert(imported.end(), targets.back().begin(), targets.back().end());
                                 }
                                 std::sort(imported.begin(), imported.end());
                                 imported.erase(std::unique(imported.begin(), imported.end()), imported.end());
                             }
                         });
    return out;
}

// Step 1's edges, in file order, then import order.
void add_import_edges(const ResolvedImports& resolved, DepGraph& graph) {
    for (std::uint32_t file = 0; file < resolved.targets.size(); ++file) {
        for (const std::vector<std::uint32_t>& targets : resolved.targets[file]) {
            for (const std::uint32_t target : targets) {
                graph.file_imports.emplace_back(file, target);
                graph.file_imported_by.emplace_back(target, file);
            }
        }
    }
}

// Step 2.
void add_call_edges(const CallTables& tables, DepGraph& graph) {
    add_file_pairs<CallScratch>(
        tables.index.files.size(),
        [&](std::size_t f, CallScratch& scratch) {
            return tables.derived[f].calls.empty() ? EdgeList{} : file_calls(tables, tables.index.files[f], scratch);
        },
        graph.symbol_calls, graph.symbol_called_by);
}

// Step 3 for one file: its reference pairs in text order, each once. Every
// pair starts at a symbol of this file, so no other file can repeat one and
// the first sighting within the file is the first of the whole step.
EdgeList file_references(const NameResolver& resolver, const IndexFile& file, const ReferenceWords& references,
                         ReferenceScratch& scratch) {
    EdgeList pairs;
    scratch.targets.clear();
    for (const std::string& word : references.words) scratch.targets.push_back(resolver.resolve(word, file.id));
    scratch.seen.clear();
    for (const auto& [local, word] : references.uses) {
        const std::uint32_t enclosing = file.symbols_start + local;
        const std::uint32_t target = scratch.targets[word];
        if (target == kUnresolved || target == enclosing) continue;
        if (scratch.seen.insert(pair_key(enclosing, target))) pairs.emplace_back(enclosing, target);
    }
    return pairs;
}

// Step 3.
void add_reference_edges(const SymbolIndex& index, const NameResolver& resolver,
                         std::span<const FileDerivations> derived, DepGraph& graph) {
    add_file_pairs<ReferenceScratch>(
        index.files.size(),
        [&](std::size_t f, ReferenceScratch& scratch) {
            return file_references(resolver, index.files[f], derived[f].references, scratch);
        },
        graph.symbol_references, graph.symbol_referenced_by);
}

}  // namespace

void build_dep_graph(const SymbolIndex& index, std::span<const ImportMarker> markers,
                     std::span<const FileDerivations> derived, DepGraph& graph, double* reference_seconds) {
    std::vector<ImportFile> files;
    files.reserve(index.files.size());
    for (const IndexFile& file : index.files) files.push_back({file.path, file.language});
    const ImportResolver imports(files, markers);
    // The imports, the name tables and the path tables read none of each other.
    ResolvedImports resolved;
    std::optional<NameGroups> names;
    std::optional<CallGroups> groups;
    std::optional<CallScopes> scopes;
    std::optional<QualifiedCallTargets> qualified;
    system::parallel_invoke([&] { resolved = resolve_imports(index, imports); },
                            [&] {
                                names.emplace(index);
                                groups.emplace(index, *names, derived);
                            },
                            [&] { scopes.emplace(index, derived); },
                            [&] { qualified.emplace(index, derived, imports); });
    add_import_edges(resolved, graph);
    const NameResolver resolver(index, *names, resolved.imported);
    const MemberVisibility visibility(index, derived, qualified->rust_targets());
    const GoTestSymbols go_tests(index);
    std::optional<AnchoredNames> nested;
    std::optional<AnchoredNames> enclosed;
    std::optional<QualifierChains> chains;
    system::parallel_invoke(
        [&] { nested.emplace(index, *names, nesting_bodies(index, *scopes), cpp_scoped_symbols(index, *scopes)); },
        [&] { enclosed.emplace(index, *names, enclosing_symbols(index, *scopes), std::vector<bool>()); },
        [&] { chains.emplace(index, *names, *scopes); });
    add_call_edges(CallTables{index, resolver, *names, *groups, *scopes, *nested, *enclosed, *chains, *qualified,
                              visibility, go_tests, imports, resolved, derived},
                   graph);
    const auto start = std::chrono::steady_clock::now();
    add_reference_edges(index, resolver, derived, graph);
    if (reference_seconds) {
        *reference_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

}  // namespace tarvelline::index
