#include "index/builder/dep_graph.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <unordered_set>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "index/import_resolution.hpp"
#include "index/lookups.hpp"

namespace tarvelline::index {
namespace {

constexpr std::uint32_t kUnresolved = std::numeric_limits<std::uint32_t>::max();

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

const std::vector<std::uint32_t>* name_group(const SymbolIndex& index, std::string_view name) {
    const auto it = index.symbol_ids_by_name.find(name);
    return it == index.symbol_ids_by_name.end() || it->second.empty() ? nullptr : &it->second;
}

// Picks the symbol a name stands for in a file: the first of its name in that
// file, else the first in a file the file's imports resolved to, else the
// first of all. Symbol ids ascend with file ids, so a group (ascending ids)
// is ordered by file as well and the first two tests are binary searches.
class NameResolver {
public:
    NameResolver(const SymbolIndex& index, const std::vector<std::vector<std::uint32_t>>& imported)
        : index_(index), imported_(imported) {}

    std::uint32_t resolve(std::string_view name, std::uint32_t context) const {
        const std::vector<std::uint32_t>* group = name_group(index_, name);
        if (!group) return kUnresolved;
        if (const auto own = first_in_file(*group, context)) return *own;
        const std::vector<std::uint32_t>& targets = imported_[context];
        if (!targets.empty()) {
            if (group->size() <= targets.size()) {
                for (const std::uint32_t id : *group) {
                    if (std::binary_search(targets.begin(), targets.end(), file_of(id))) return id;
                }
            } else {
                for (const std::uint32_t file : targets) {
                    if (const auto found = first_in_file(*group, file)) return *found;
                }
            }
        }
        return group->front();
    }

private:
    std::uint32_t file_of(std::uint32_t id) const { return index_.symbols[id].file_id; }

    std::optional<std::uint32_t> first_in_file(const std::vector<std::uint32_t>& group, std::uint32_t file) const {
        const auto it = std::lower_bound(group.begin(), group.end(), file,
                                         [&](std::uint32_t id, std::uint32_t f) { return file_of(id) < f; });
        if (it == group.end() || file_of(*it) != file) return std::nullopt;
        return *it;
    }

    const SymbolIndex& index_;
    const std::vector<std::vector<std::uint32_t>>& imported_;  // per file: resolved targets, sorted, unique
};

// Step 1. Returns, per file, the sorted distinct files its imports resolved to.
std::vector<std::vector<std::uint32_t>> add_import_edges(const SymbolIndex& index,
                                                         std::span<const ImportMarker> markers, DepGraph& graph) {
    std::vector<std::vector<std::uint32_t>> imported(index.files.size());
    if (index.files.empty()) return imported;
    std::vector<ImportFile> files;
    files.reserve(index.files.size());
    for (const IndexFile& file : index.files) files.push_back({file.path, file.language});
    const ImportResolver resolver(files, markers);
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

// Step 2.
void add_call_edges(const SymbolIndex& index, const NameResolver& resolver, std::span<const FileDerivations> derived,
                    DepGraph& graph) {
    for (const IndexFile& file : index.files) {
        for (const SymbolCalls& entry : derived[file.id].calls) {
            const std::uint32_t caller = file.symbols_start + entry.caller;
            for (const std::string& callee : entry.callees) {
                const std::uint32_t target = resolver.resolve(callee, file.id);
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
EdgeList file_references(const NameResolver& resolver, const IndexFile& file, const ReferenceWords& references) {
    EdgeList pairs;
    std::vector<std::uint32_t> targets;
    targets.reserve(references.words.size());
    for (const std::string& word : references.words) targets.push_back(resolver.resolve(word, file.id));
    std::unordered_set<std::uint64_t> seen;
    for (const auto& [local, word] : references.uses) {
        const std::uint32_t enclosing = file.symbols_start + local;
        const std::uint32_t target = targets[word];
        if (target == kUnresolved || target == enclosing) continue;
        if (seen.insert(pair_key(enclosing, target)).second) pairs.emplace_back(enclosing, target);
    }
    return pairs;
}

void add_reference_edges(const SymbolIndex& index, const NameResolver& resolver,
                         std::span<const FileDerivations> derived, DepGraph& graph) {
    std::vector<EdgeList> per_file(index.files.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, index.files.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t f = range.begin(); f != range.end(); ++f) {
                              per_file[f] = file_references(resolver, index.files[f], derived[f].references);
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
    const std::vector<std::vector<std::uint32_t>> imported = add_import_edges(index, markers, graph);
    const NameResolver resolver(index, imported);
    add_call_edges(index, resolver, derived, graph);
    const auto start = std::chrono::steady_clock::now();
    add_reference_edges(index, resolver, derived, graph);
    if (reference_seconds) {
        *reference_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

}  // namespace tarvelline::index
