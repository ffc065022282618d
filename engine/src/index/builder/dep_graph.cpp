#include "index/builder/dep_graph.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "index/builder/qualified_calls.hpp"
#include "index/import_resolution.hpp"
#include "index/lookups.hpp"
#include "text/text_ids.hpp"

namespace tarvelline::index {
namespace {

constexpr std::uint32_t kUnresolved = std::numeric_limits<std::uint32_t>::max();

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

// The symbols' names, each numbered once (flat table, one probe a lookup) with
// the ids of its symbols in ascending order: the same groups as the index's
// name lookup, built from the symbols so that the hot loops below need no
// hash map of strings.
class NameGroups {
public:
    explicit NameGroups(const SymbolIndex& index) : names_(index.symbols.size()) {
        std::vector<std::uint32_t> name_of(index.symbols.size());
        for (std::size_t i = 0; i < index.symbols.size(); ++i) {
            name_of[i] = names_.intern(index.symbols[i].name).first;
        }
        offsets_.assign(names_.size() + 1, 0);
        for (const std::uint32_t name : name_of) ++offsets_[name + 1];
        for (std::size_t n = 0; n < names_.size(); ++n) offsets_[n + 1] += offsets_[n];
        members_.resize(index.symbols.size());
        std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
        for (std::size_t i = 0; i < name_of.size(); ++i) members_[fill[name_of[i]]++] = static_cast<std::uint32_t>(i);
    }

    // The number of `name`, or text::TextIds::kNone when no symbol has it.
    std::uint32_t find(std::string_view name) const { return names_.find(name); }
    std::size_t size() const { return names_.size(); }
    std::span<const std::uint32_t> group(std::uint32_t name) const {
        return std::span<const std::uint32_t>(members_).subspan(offsets_[name], offsets_[name + 1] - offsets_[name]);
    }

private:
    text::TextIds names_;  // views into the index's symbol names
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> members_;
};

// Picks the symbol a name stands for in a file: the first of its name in that
// file, else the first in a file the file's imports resolved to, else the
// first of all. Symbol ids ascend with file ids, so a group (ascending ids)
// is ordered by file as well and the first two tests are binary searches.
class NameResolver {
public:
    NameResolver(const SymbolIndex& index, const NameGroups& names,
                 const std::vector<std::vector<std::uint32_t>>& imported)
        : index_(index), names_(names), imported_(imported) {}

    std::uint32_t resolve(std::string_view name, std::uint32_t context) const {
        const std::uint32_t number = names_.find(name);
        return number == text::TextIds::kNone ? kUnresolved : resolve_number(number, context);
    }

    // resolve() of the name numbered `number` in NameGroups.
    std::uint32_t resolve_number(std::uint32_t number, std::uint32_t context) const {
        return pick(names_.group(number), context, {});
    }

    // One of `group` (ascending ids, not empty): the first in a file of
    // `preferred` (ascending), else as resolve() picks among a name's symbols.
    std::uint32_t pick(std::span<const std::uint32_t> group, std::uint32_t context,
                       std::span<const std::uint32_t> preferred) const {
        for (const std::uint32_t file : preferred) {
            if (const auto found = first_in_file(group, file)) return *found;
        }
        if (const auto own = first_in_file(group, context)) return *own;
        const std::vector<std::uint32_t>& targets = imported_[context];
        if (!targets.empty()) {
            if (group.size() <= targets.size()) {
                for (const std::uint32_t id : group) {
                    if (std::binary_search(targets.begin(), targets.end(), file_of(id))) return id;
                }
            } else {
                for (const std::uint32_t file : targets) {
                    if (const auto found = first_in_file(group, file)) return *found;
                }
            }
        }
        return group.front();
    }

private:
    std::uint32_t file_of(std::uint32_t id) const { return index_.symbols[id].file_id; }

    std::optional<std::uint32_t> first_in_file(std::span<const std::uint32_t> group, std::uint32_t file) const {
        const auto it = std::lower_bound(group.begin(), group.end(), file,
                                         [&](std::uint32_t id, std::uint32_t f) { return file_of(id) < f; });
        if (it == group.end() || file_of(*it) != file) return std::nullopt;
        return *it;
    }

    const SymbolIndex& index_;
    const NameGroups& names_;
    const std::vector<std::vector<std::uint32_t>>& imported_;  // per file: resolved targets, sorted, unique
};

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

// Step 1. Returns, per file, the sorted distinct files its imports resolved to.
std::vector<std::vector<std::uint32_t>> add_import_edges(const SymbolIndex& index, const ImportResolver& resolver,
                                                         DepGraph& graph) {
    std::vector<std::vector<std::uint32_t>> imported(index.files.size());
    for (const IndexFile& file : index.files) {
        for (const Import& import : file.imports) {
            for (const std::uint32_t target : resolver.resolve(import, file.id)) {
                graph.file_imports.emplace_back(file.id, target);
                graph.file_imported_by.emplace_back(target, file.id);
                imported[file.id].push_back(target);
            }
        }
    }
    for (auto& targets : imported) {
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    }
    return imported;
}

// The symbol a callee written with a path stands for (qualified_calls.hpp),
// picked among its candidates as a plain name is.
std::uint32_t resolve_qualified(std::string_view callee, std::uint32_t caller, std::uint32_t file,
                                const NameResolver& resolver, const QualifiedCallTargets& qualified,
                                std::vector<std::uint32_t>& candidates, std::vector<std::uint32_t>& preferred) {
    const std::optional<CalleePath> path = callee_path(callee);
    if (!path) return kUnresolved;
    qualified.find(*path, caller, file, candidates, preferred);
    return candidates.empty() ? kUnresolved : resolver.pick(candidates, file, preferred);
}

// Step 2.
void add_call_edges(const SymbolIndex& index, const NameResolver& resolver, const QualifiedCallTargets& qualified,
                    std::span<const FileDerivations> derived, DepGraph& graph) {
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> preferred;
    for (const IndexFile& file : index.files) {
        for (const SymbolCalls& entry : derived[file.id].calls) {
            const std::uint32_t caller = file.symbols_start + entry.caller;
            for (const std::string& callee : entry.callees) {
                const std::uint32_t target =
                    callee.find("::") == std::string::npos
                        ? resolver.resolve(callee, file.id)
                        : resolve_qualified(callee, caller, file.id, resolver, qualified, candidates, preferred);
                if (target == kUnresolved || target == caller) continue;
                graph.symbol_calls.emplace_back(caller, target);
                graph.symbol_called_by.emplace_back(target, caller);
            }
        }
    }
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

void add_reference_edges(const SymbolIndex& index, const NameResolver& resolver,
                         std::span<const FileDerivations> derived, DepGraph& graph) {
    std::vector<EdgeList> per_file(index.files.size());
    tbb::enumerable_thread_specific<ReferenceScratch> scratches;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, index.files.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          ReferenceScratch& scratch = scratches.local();
                          for (std::size_t f = range.begin(); f != range.end(); ++f) {
                              per_file[f] = file_references(resolver, index.files[f], derived[f].references, scratch);
                          }
                      });
    std::size_t total = 0;
    for (const auto& pairs : per_file) total += pairs.size();
    graph.symbol_references.reserve(graph.symbol_references.size() + total);
    graph.symbol_referenced_by.reserve(graph.symbol_referenced_by.size() + total);
    for (auto& pairs : per_file) {
        for (const auto& [from, to] : pairs) {
            graph.symbol_references.emplace_back(from, to);
            graph.symbol_referenced_by.emplace_back(to, from);
        }
        EdgeList().swap(pairs);
    }
}

}  // namespace

void build_dep_graph(const SymbolIndex& index, std::span<const ImportMarker> markers,
                     std::span<const FileDerivations> derived, DepGraph& graph, double* reference_seconds) {
    std::vector<ImportFile> files;
    files.reserve(index.files.size());
    for (const IndexFile& file : index.files) files.push_back({file.path, file.language});
    const ImportResolver imports(files, markers);
    const std::vector<std::vector<std::uint32_t>> imported = add_import_edges(index, imports, graph);
    const NameGroups names(index);
    const NameResolver resolver(index, names, imported);
    const QualifiedCallTargets qualified(index, derived, imports);
    add_call_edges(index, resolver, qualified, derived, graph);
    const auto start = std::chrono::steady_clock::now();
    add_reference_edges(index, resolver, derived, graph);
    if (reference_seconds) {
        *reference_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

}  // namespace tarvelline::index
