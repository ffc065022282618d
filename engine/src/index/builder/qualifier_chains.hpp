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
// (CallScopes::qualifiers), and by the name of the symbol around them
// (CallScopes::container), so that a call finds those whose scopes enclose
// its caller's by looking up each outer part of the caller's scopes, or a
// Java class's methods by the class's name, instead of trying every symbol
// of the name. Read-only once built.
class QualifierChains {
public:
    QualifierChains(const SymbolIndex& index, const NameGroups& names, const CallScopes& scopes);

    // The symbols of the name numbered `name` whose scopes are exactly
    // `chain` (nearest first, not empty), ascending; `key` is scratch.
    std::span<const std::uint32_t> with_scopes(std::uint32_t name, std::span<const std::string> chain,
                                               std::string& key) const;

    // The symbols of the name numbered `name` whose enclosing symbol bears
    // the name numbered `holder` (NameGroups), ascending.
    std::span<const std::uint32_t> with_holder(std::uint32_t name, std::uint32_t holder) const;

private:
    // The ids of each name's run of `ids` whose `key` is `key`, ascending.
    static std::span<const std::uint32_t> run_of(const std::vector<std::uint32_t>& ids,
                                                 const std::vector<std::uint32_t>& keys,
                                                 std::span<const std::uint32_t> offsets, std::uint32_t name,
                                                 std::uint32_t key);
    static void encode(std::span<const std::string> chain, std::string& out);

    std::deque<std::string> texts_;  // the encoded chains TextIds views
    text::TextIds chains_;           // 0: no scopes
    std::vector<std::uint32_t> chain_of_;  // per symbol
    std::vector<std::uint32_t> ids_;       // per name, by chain, then id
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> holder_of_;  // per symbol: its holder's name number, kNone for none
    std::vector<std::uint32_t> by_holder_;  // per name, by holder, then id
};

}  // namespace tarvelline::index
