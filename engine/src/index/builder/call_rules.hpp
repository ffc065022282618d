#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
    const GoTestSymbols& go_tests;
    const ImportResolver& imports;
    const ResolvedImports& resolved;
    std::span<const FileDerivations> derived;
};

// What a caller (its file and lines) sees of an object's functions through
// a receiver whose first name is `root` (objects_in_sight in call_rules.cpp).
struct ObjectSight {
    std::uint32_t file = kUnresolved;
    std::uint32_t start_line = 0;
    std::uint32_t end_line = 0;
    std::vector<std::uint32_t> nesting;  // those whose object's scope nests the caller's lines
    bool decided = false;
    std::string root;
    std::span<const std::uint32_t> targets;  // into the object or `kept`
    std::vector<std::uint32_t> kept;
    bool hides = false;  // whether the object hides some of its functions from the caller
};

// A worker's reusable state for the call rules.
struct CallScratch {
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> preferred;
    std::vector<std::uint32_t> module_targets;  // a callee's targets, in order
    std::vector<std::uint32_t> visible;         // a built-in's candidates the caller sees
    std::vector<std::uint32_t> reachable;       // candidates the scope rules leave
    std::vector<std::uint32_t> shown;           // candidates the language lets the caller name
    std::vector<std::uint32_t> outside_tests;   // candidates outside Go's test files
    std::vector<std::string_view> own_classes;  // a Java caller's classes and their supertypes
    std::vector<std::uint32_t> looked;          // a built-in's candidates worth trying
    std::vector<std::uint32_t> objects;         // an object call's candidates in sight
    std::vector<std::uint32_t> in_sight;        // an object's functions in files the caller sees
    // Per object a receiver named in the file, what the last caller to name
    // it sees of it: callers of one span (a file on one line) see the same.
    std::unordered_map<const ObjectMembers*, ObjectSight> sights;
    // The objects a receiver of the call names whose functions outside the
    // caller's scope are hidden from it, and their functions in that scope.
    std::vector<const ObjectMembers*> hiding;
    std::vector<std::span<const std::uint32_t>> in_scope;
    std::string chain_key;                      // QualifierChains' scratch
};

// The (caller, callee) pairs of one file's calls, in the order of its calls,
// each callee resolved by the call rules (call_rules.cpp lists them in order).
EdgeList file_calls(const CallTables& tables, const IndexFile& file, CallScratch& scratch);

}  // namespace tarvelline::index
