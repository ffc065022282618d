#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/builder/anchored_names.hpp"
#include "index/builder/call_tables.hpp"
#include "index/builder/file_derivations.hpp"
#include "index/builder/member_visibility.hpp"
#include "index/builder/qualified_calls.hpp"
#include "index/builder/qualifier_chains.hpp"
#include "index/import_resolution.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// What the call rules read, built once for all files.
struct CallTables {
    const SymbolIndex& index;
    const NameResolver& resolver;
    const NameGroups& names;
    const CallGroups& groups;
    const CallScopes& scopes;
    const AnchoredNames& nested;    // by the body a nested function belongs to; C++ scopes closed
    const AnchoredNames& enclosed;  // by the symbol around each, unless a module
    const QualifierChains& chains;
    const QualifiedCallTargets& qualified;
    const MemberVisibility& visibility;
    const ImportResolver& imports;
    const ResolvedImports& resolved;
    std::span<const FileDerivations> derived;
};

// A worker's reusable state for the call rules.
struct CallScratch {
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> preferred;
    std::vector<std::uint32_t> module_targets;  // a callee's targets, in order
    std::vector<std::uint32_t> visible;         // a built-in's candidates the caller sees
    std::vector<std::uint32_t> reachable;       // candidates the scope rules leave
    std::vector<std::uint32_t> shown;           // candidates the language lets the caller name
    std::vector<std::string_view> own_classes;  // a Java caller's classes and their supertypes
    std::vector<std::uint32_t> looked;          // a built-in's candidates worth trying
    std::vector<std::uint32_t> objects;         // an object call's candidates in sight
    std::vector<std::uint32_t> hidden;          // functions of other functions' own objects a receiver names
    std::string chain_key;                      // QualifierChains' scratch
};

// The (caller, callee) pairs of one file's calls, in the order of its calls,
// each callee resolved by the call rules (call_rules.cpp lists them in order).
EdgeList file_calls(const CallTables& tables, const IndexFile& file, CallScratch& scratch);

}  // namespace tarvelline::index
