/*
 * Groups each name's symbols so that those with a given scope chain, or with a given name around
 * them, can be found by binary search. The constructor first gives each distinct encoded chain a
 * number, with the empty chain interned first as 0, and records each symbol's holder as a
 * NameGroups number. It then lays out every name's group twice, once ordered by chain number into
 * ids_ and once by holder number into by_holder_. Both layouts share offsets_, and run_of searches
 * within one name's slice of either.
 */
#include "index/builder/qualifier_chains.hpp"

#include <algorithm>

namespace tarvelline::index {

void QualifierChains::encode(std::span<const std::string> chain, std::string& out) {
    // Each part behind its length, so no two chains share a key.
    out.clear();
    for (const std::string& part : chain) {
        const auto size = static_cast<std::uint32_t>(part.size());
        // The length goes in as its raw bytes in host order, so ["ab","c"] and ["a","bc"] get
        // different keys even though both concatenate to "abc".
        out.append(reinterpret_cast<const char*>(&size), sizeof size);
        out += part;
    }
}

namespace {

// Each name's group of `names`, each ordered by `key` (stable: ids ascend within a key), into `out`.
void order_groups(const NameGroups& names, const std::vector<std::uint32_t>& key, std::vector<std::uint32_t>& out) {
    out.reserve(key.size());
    for (std::uint32_t n = 0; n < names.size(); ++n) {
        const std::size_t start = out.size();
        const std::span<const std::uint32_t> group = names.group(n);
        out.insert(out.end(), group.begin(), group.end());
        // Only the range just appended is sorted, and being stable it keeps the group's own order
        // among equal keys.
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key[a] < key[b]; });
    }
}

}  // namespace

QualifierChains::QualifierChains(const SymbolIndex& index, const NameGroups& names, const CallScopes& scopes)
    : chain_of_(index.symbols.size(), 0), holder_of_(index.symbols.size(), text::TextIds::kNone) {
    // The empty text is interned before any chain, so it takes number 0, the default in chain_of_
    // for symbols without scopes; the deque keeps every text at a fixed address while TextIds
    // views it.
    chains_.intern(texts_.emplace_back());
    std::string key;
    for (std::uint32_t id = 0; id < index.symbols.size(); ++id) {
        const std::span<const std::string> chain = scopes.qualifiers(id);
        if (chain.empty()) continue;
        encode(chain, key);
        std::uint32_t number = chains_.find(key);
        // Looking the key up first lets a repeated chain reuse its number without storing another
        // copy in texts_.
        if (number == text::TextIds::kNone) number = chains_.intern(texts_.emplace_back(key)).first;
        chain_of_[id] = number;
    }
    for (std::uint32_t id = 0; id < index.symbols.size(); ++id) {
        const std::uint32_t around = scopes.container(id);
        // A symbol whose container is unresolved keeps kNone as its holder.
        if (around != kUnresolved) holder_of_[id] = names.find(index.symbols[around].name);
    }
    // Prefix sums of the group sizes: sizes 3, 0, 2 give offsets 0, 3, 3, 5, so name n owns
    // entries [offsets_[n], offsets_[n+1]) in both ids_ and by_holder_.
    offsets_.assign(names.size() + 1, 0);
    for (std::uint32_t n = 0; n < names.size(); ++n) {
        offsets_[n + 1] = offsets_[n] + static_cast<std::uint32_t>(names.group(n).size());
    }
    order_groups(names, chain_of_, ids_);
    order_groups(names, holder_of_, by_holder_);
}

std::span<const std::uint32_t> QualifierChains::run_of(const std::vector<std::uint32_t>& ids,
                                                       const std::vector<std::uint32_t>& keys,
                                                       std::span<const std::uint32_t> offsets, std::uint32_t name,
                                                       std::uint32_t key) {
    const auto begin = ids.begin() + offsets[name];
    const auto end = ids.begin() + offsets[name + 1];
    // The slice is sorted by key, so the first partition point is the first id whose key is not
    // below `key`, and the second is the end of the run of equal keys; an absent key gives an
    // empty span.
    const auto first = std::partition_point(begin, end, [&](std::uint32_t id) { return keys[id] < key; });
    const auto last = std::partition_point(first, end, [&](std::uint32_t id) { return keys[id] == key; });
    return {std::to_address(first), static_cast<std::size_t>(last - first)};
}

std::span<const std::uint32_t> QualifierChains::with_holder(std::uint32_t name, std::uint32_t holder) const {
    // Without this check, a kNone holder would match every symbol that has no holder.
    if (holder == text::TextIds::kNone) return {};
    return run_of(by_holder_, holder_of_, offsets_, name, holder);
}

std::span<const std::uint32_t> QualifierChains::with_scopes(std::uint32_t name, std::span<const std::string> chain,
                                                            std::string& key) const {
    encode(chain, key);
    const std::uint32_t number = chains_.find(key);
    // Number 0 is the empty chain, so an empty `chain` finds nothing rather than every symbol
    // without scopes.
    if (number == text::TextIds::kNone || number == 0) return {};
    return run_of(ids_, chain_of_, offsets_, name, number);
}

}  // namespace tarvelline::index
