#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/builder/object_members.hpp"
#include "index/types.hpp"
#include "text/text_ids.hpp"

// The tables the call rules (call_rules.hpp) and the reference step read,
// built once per graph.
namespace tarvelline::index {

// No symbol: a name or call that resolves to nothing.
constexpr std::uint32_t kUnresolved = std::numeric_limits<std::uint32_t>::max();

// The symbols' names, each numbered once (flat table, one probe a lookup) with
// the ids of its symbols in ascending order: the same groups as the index's
// name lookup, built from the symbols so that the hot loops below need no
// hash map of strings.
class NameGroups {
public:
    explicit NameGroups(const SymbolIndex& index);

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

// The languages whose calls may reach each other's functions: C with C++,
// JavaScript with TypeScript, each other language alone.
std::uint8_t call_family(IndexLanguage language);

// The symbols a call may stand for, by name and language family: every
// symbol of the name (for a bare call), and its members, the functions inside
// an impl block, trait, class or struct or assigned to a member (for a call
// on a receiver). Each name's symbols are ordered by family, then id, so the
// symbols of one family are a run of ascending ids, picked from as
// NameResolver picks from a whole name's.
class CallGroups {
public:
    CallGroups(const SymbolIndex& index, const NameGroups& names, std::span<const FileDerivations> derived);

    std::span<const std::uint32_t> all(std::uint32_t name, std::uint8_t family) const {
        return run(all_, all_offsets_, name, family);
    }
    std::span<const std::uint32_t> members(std::uint32_t name, std::uint8_t family) const {
        return run(members_, member_offsets_, name, family);
    }
    // The members of the name that belong to no `prototype` (`X.prototype.f =
    // function`, `X.prototype = {f() {}}`): those a call on a function object
    // itself may reach.
    std::span<const std::uint32_t> members_outside_prototypes(std::uint32_t name, std::uint8_t family) const {
        return run(statics_, static_offsets_, name, family);
    }
    // The symbols of the name that are no members.
    std::span<const std::uint32_t> free(std::uint32_t name, std::uint8_t family) const {
        return run(free_, free_offsets_, name, family);
    }
    std::uint8_t family_of_symbol(std::uint32_t id) const { return families_[id]; }
    // The Java methods named `name` of a class named `owner`, ascending.
    std::span<const std::uint32_t> members_of(std::string_view name, std::string_view owner) const {
        const auto found = by_class_.find(ClassMember{name, owner});
        if (found == by_class_.end()) return {};
        return found->second;
    }

    // The JavaScript and TypeScript functions named `name` that belong to an
    // object named `owner` (their nearest qualifier); null for none.
    const ObjectMembers* members_of_object(std::string_view name, std::string_view owner) const {
        const auto found = by_object_.find(ClassMember{name, owner});
        return found == by_object_.end() ? nullptr : &found->second;
    }

    // For a name some function's own object has a function of (ObjectMembers::local):
    // the members of the JavaScript family that belong to no such object, all
    // and outside prototypes (as members() and members_outside_prototypes()
    // give them, ascending), and the objects of the name that have such
    // functions. Null for any other name.
    struct LocalObjectName {
        std::vector<std::uint32_t> members;
        std::vector<std::uint32_t> statics;
        std::vector<const ObjectMembers*> objects;
    };
    const LocalObjectName* local_object_name(std::uint32_t name) const {
        const auto found = local_object_names_.find(name);
        return found == local_object_names_.end() ? nullptr : &found->second;
    }

    // Whether some JavaScript or TypeScript function belongs to an object
    // named `owner` (`owner.f = function`, `var owner = {f() {}}`).
    bool has_object(std::string_view owner) const {
        return std::binary_search(objects_.begin(), objects_.end(), owner);
    }

private:
    struct ClassMember {
        std::string_view name;
        std::string_view owner;
        bool operator==(const ClassMember&) const = default;
    };
    struct ClassMemberHash {
        std::size_t operator()(const ClassMember& key) const {
            const KeyedTextHash hash;
            return hash(key.name) ^ (hash(key.owner) * 0x9e3779b97f4a7c15ull);
        }
    };

    std::span<const std::uint32_t> run(const std::vector<std::uint32_t>& ids, const std::vector<std::size_t>& offsets,
                                       std::uint32_t name, std::uint8_t family) const {
        const auto begin = ids.begin() + static_cast<std::ptrdiff_t>(offsets[name]);
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(offsets[name + 1]);
        const auto first = std::partition_point(begin, end, [&](std::uint32_t id) { return families_[id] < family; });
        const auto last = std::partition_point(first, end, [&](std::uint32_t id) { return families_[id] == family; });
        return {std::to_address(first), static_cast<std::size_t>(last - first)};
    }

    std::vector<std::uint8_t> families_;  // per symbol
    std::vector<std::uint32_t> all_;
    std::vector<std::size_t> all_offsets_;
    std::vector<std::uint32_t> members_;
    std::vector<std::size_t> member_offsets_;
    std::vector<std::uint32_t> statics_;
    std::vector<std::size_t> static_offsets_;
    std::vector<std::uint32_t> free_;
    std::vector<std::size_t> free_offsets_;
    std::unordered_map<ClassMember, std::vector<std::uint32_t>, ClassMemberHash> by_class_;
    std::unordered_map<ClassMember, ObjectMembers, ClassMemberHash> by_object_;
    std::unordered_map<std::uint32_t, LocalObjectName> local_object_names_;
    std::vector<std::string_view> objects_;  // the owners of by_object_, sorted, unique
};

// Per symbol, whether it belongs to a type or object: a method, or a symbol
// whose nearest qualifier is no module or namespace.
std::vector<bool> member_symbols(const SymbolIndex& index, std::span<const FileDerivations> derived);

// What the scope rules of a call read about each symbol: the function it is
// nested in, whether it sits in a C++ namespace or class, and the names a
// qualified call writes before it (SymbolQualifiers).
class CallScopes {
public:
    CallScopes(const SymbolIndex& index, std::span<const FileDerivations> derived);

    // The function or method whose body holds the function `id` (innermost
    // enclosing symbol, by lines), or kUnresolved: for a function that
    // belongs to no type or object, which only that body can call by name.
    // Never in C or C++, which nest no functions (container() keeps the
    // lines as parsed).
    std::uint32_t nested_in(std::uint32_t id) const { return nested_in_[id]; }
    // The innermost symbol of `id`'s file that begins before `id`'s first line
    // and ends after its last, or kUnresolved.
    std::uint32_t container(std::uint32_t id) const { return container_[id]; }
    // Whether `id` is a C++ symbol inside a namespace or class, and no
    // function with C language linkage.
    bool in_cpp_scope(std::uint32_t id) const { return in_cpp_scope_[id]; }
    // The name of the type or object `id` belongs to (its nearest qualifier,
    // when that names no module or namespace), or empty.
    std::string_view owner_type(std::uint32_t id) const {
        const SymbolQualifiers* entry = qualifiers_[id];
        return entry == nullptr || entry->modules >= entry->names.size() ? std::string_view() : entry->names.front();
    }
    // The names of the types and namespaces around `id`, nearest first.
    std::span<const std::string> qualifiers(std::uint32_t id) const {
        return qualifiers_[id] == nullptr ? std::span<const std::string>() : qualifiers_[id]->names;
    }

private:
    std::vector<std::uint32_t> container_;
    std::vector<std::uint32_t> nested_in_;
    std::vector<bool> in_cpp_scope_;
    std::vector<const SymbolQualifiers*> qualifiers_;  // null when none
};

// The symbols of Go's _test.go files, which Go compiles only for their
// package's tests: a call written in any other file never stands for one,
// while a test file may call anything.
class GoTestSymbols {
public:
    explicit GoTestSymbols(const SymbolIndex& index);

    // `candidates` (ascending, all of one name) less those of _test.go files
    // when `caller_file` is none: `candidates` itself when it drops none, else
    // those it keeps, copied into `kept`.
    std::span<const std::uint32_t> outside_tests(std::span<const std::uint32_t> candidates, std::uint32_t caller_file,
                                                 std::vector<std::uint32_t>& kept) const;

private:
    const SymbolIndex& index_;
    std::vector<bool> test_files_;  // per file; empty when the index has no _test.go file
    std::vector<bool> test_named_;  // per symbol: whether a symbol of its name is in a _test.go file
};

// Step 1's imports resolved: per file, each import's targets in the
// resolver's order, and the sorted distinct files of them all.
struct ResolvedImports {
    std::vector<std::vector<std::vector<std::uint32_t>>> targets;  // [file][import]
    std::vector<std::vector<std::uint32_t>> imported;               // per file
};

}  // namespace tarvelline::index
