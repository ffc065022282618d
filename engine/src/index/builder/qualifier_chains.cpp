#include "index/builder/qualifier_chains.hpp"

#include <algorithm>

namespace tarvelline::index {

void QualifierChains::encode(std::span<const std::string> chain, std::string& out) {
    // Each part behind its length, so no two chains share a key.
    out.clear();
    for (const std::string& part : chain) {
        const auto size = static_cast<std::uint32_t>(part.size());
        out.append(reinterpret_cast<const char*>(&size), sizeof size);
        out += part;
    }
}

QualifierChains::QualifierChains(const SymbolIndex& index, const NameGroups& names, const CallScopes& scopes)
    : chain_of_(index.symbols.size(), 0) {
    chains_.intern(texts_.emplace_back());
    std::string key;
    for (std::uint32_t id = 0; id < index.symbols.size(); ++id) {
        const std::span<const std::string> chain = scopes.qualifiers(id);
        if (chain.empty()) continue;
        encode(chain, key);
        std::uint32_t number = chains_.find(key);
        if (number == text::TextIds::kNone) number = chains_.intern(texts_.emplace_back(key)).first;
        chain_of_[id] = number;
    }
    offsets_.assign(names.size() + 1, 0);
    ids_.reserve(index.symbols.size());
    for (std::uint32_t n = 0; n < names.size(); ++n) {
        const std::size_t start = ids_.size();
        const std::span<const std::uint32_t> group = names.group(n);
        ids_.insert(ids_.end(), group.begin(), group.end());
        std::stable_sort(ids_.begin() + static_cast<std::ptrdiff_t>(start), ids_.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return chain_of_[a] < chain_of_[b]; });
        offsets_[n + 1] = static_cast<std::uint32_t>(ids_.size());
    }
}

std::span<const std::uint32_t> QualifierChains::with_scopes(std::uint32_t name, std::span<const std::string> chain,
                                                            std::string& key) const {
    encode(chain, key);
    const std::uint32_t number = chains_.find(key);
    if (number == text::TextIds::kNone || number == 0) return {};
    const auto begin = ids_.begin() + offsets_[name];
    const auto end = ids_.begin() + offsets_[name + 1];
    const auto first = std::partition_point(begin, end, [&](std::uint32_t id) { return chain_of_[id] < number; });
    const auto last = std::partition_point(first, end, [&](std::uint32_t id) { return chain_of_[id] == number; });
    return {std::to_address(first), static_cast<std::size_t>(last - first)};
}

}  // namespace tarvelline::index
