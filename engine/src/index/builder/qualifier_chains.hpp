#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "index/builder/call_tables.hpp"
#include "index/types.hpp"
#include "text/text_ids.hpp"

namespace tarvelline::index {

// Each name's symbols by the names of the types and namespaces around them
// (CallScopes::qualifiers), so that a call finds those whose scopes enclose
// its caller's by looking up each outer part of the caller's scopes instead
// of trying every symbol of the name. Read-only once built.
class QualifierChains {
public:
    QualifierChains(const SymbolIndex& index, const NameGroups& names, const CallScopes& scopes);

    // The symbols of the name numbered `name` whose scopes are exactly
    // `chain` (nearest first, not empty), ascending; `key` is scratch.
    std::span<const std::uint32_t> with_scopes(std::uint32_t name, std::span<const std::string> chain,
                                               std::string& key) const;

private:
    static void encode(std::span<const std::string> chain, std::string& out);

    std::deque<std::string> texts_;  // the encoded chains TextIds views
    text::TextIds chains_;           // 0: no scopes
    std::vector<std::uint32_t> chain_of_;  // per symbol
    std::vector<std::uint32_t> ids_;       // per name, by chain, then id
    std::vector<std::uint32_t> offsets_;
};

}  // namespace tarvelline::index
