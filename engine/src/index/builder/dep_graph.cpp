#include "index/builder/dep_graph.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <unordered_map>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include "index/builder/member_visibility.hpp"
#include "index/builder/module_receivers.hpp"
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

// The languages whose calls may reach each other's functions: C with C++,
// JavaScript with TypeScript, each other language alone.
std::uint8_t call_family(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Cpp: return static_cast<std::uint8_t>(IndexLanguage::C);
        case IndexLanguage::TypeScript: return static_cast<std::uint8_t>(IndexLanguage::JavaScript);
        default: return static_cast<std::uint8_t>(language);
    }
}

// The symbols a call may stand for, by name and language family: every
// symbol of the name (for a bare call), and its members, the functions inside
// an impl block, trait, class or struct or assigned to a member (for a call
// on a receiver). Each name's symbols are ordered by family, then id, so the
// symbols of one family are a run of ascending ids, picked from as
// NameResolver picks from a whole name's.
class CallGroups {
public:
    CallGroups(const SymbolIndex& index, const NameGroups& names, std::span<const FileDerivations> derived)
        : families_(index.symbols.size()) {
        for (const IndexSymbol& symbol : index.symbols) {
            families_[symbol.id] = call_family(index.files[symbol.file_id].language);
        }
        std::vector<bool> member(index.symbols.size(), false);
        for (const IndexSymbol& symbol : index.symbols) member[symbol.id] = symbol.kind == IndexSymbolKind::Method;
        for (const IndexFile& file : index.files) {
            if (file.id >= derived.size()) continue;
            for (const SymbolQualifiers& entry : derived[file.id].qualifiers) {
                const std::uint64_t id = std::uint64_t{file.symbols_start} + entry.symbol;
                // A qualifier that is no module or namespace names the type or object it belongs to.
                if (id < file.symbols_end && entry.modules < entry.names.size()) member[id] = true;
            }
        }
        const auto by_family = [&](std::uint32_t a, std::uint32_t b) {
            return families_[a] != families_[b] ? families_[a] < families_[b] : a < b;
        };
        for (const IndexSymbol& symbol : index.symbols) {
            // Java methods by their class, for built-in names called through a class.
            if (index.files[symbol.file_id].language != IndexLanguage::Java || !member[symbol.id]) continue;
            if (!symbol.parent || *symbol.parent >= index.symbols.size()) continue;
            by_class_[ClassMember{symbol.name, index.symbols[*symbol.parent].name}].push_back(symbol.id);
        }
        all_offsets_.assign(names.size() + 1, 0);
        member_offsets_.assign(names.size() + 1, 0);
        free_offsets_.assign(names.size() + 1, 0);
        for (std::uint32_t n = 0; n < names.size(); ++n) {
            const std::span<const std::uint32_t> group = names.group(n);
            const std::size_t all_start = all_.size();
            const std::size_t member_start = members_.size();
            const std::size_t free_start = free_.size();
            for (const std::uint32_t id : group) {
                all_.push_back(id);
                (member[id] ? members_ : free_).push_back(id);
            }
            std::sort(all_.begin() + static_cast<std::ptrdiff_t>(all_start), all_.end(), by_family);
            std::sort(members_.begin() + static_cast<std::ptrdiff_t>(member_start), members_.end(), by_family);
            std::sort(free_.begin() + static_cast<std::ptrdiff_t>(free_start), free_.end(), by_family);
            all_offsets_[n + 1] = all_.size();
            member_offsets_[n + 1] = members_.size();
            free_offsets_[n + 1] = free_.size();
        }
    }

    std::span<const std::uint32_t> all(std::uint32_t name, std::uint8_t family) const {
        return run(all_, all_offsets_, name, family);
    }
    std::span<const std::uint32_t> members(std::uint32_t name, std::uint8_t family) const {
        return run(members_, member_offsets_, name, family);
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
    std::vector<std::uint32_t> free_;
    std::vector<std::size_t> free_offsets_;
    std::unordered_map<ClassMember, std::vector<std::uint32_t>, ClassMemberHash> by_class_;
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

// Runs `file_pairs(file, scratch)` for each file on the worker pool, each
// worker reusing a Scratch of its own, and appends the pairs file by file to
// `forward` and, reversed, to `backward`.
template <class Scratch, class FilePairs>
void add_file_pairs(std::size_t file_count, FilePairs&& file_pairs, EdgeList& forward, EdgeList& backward) {
    std::vector<EdgeList> per_file(file_count);
    tbb::enumerable_thread_specific<Scratch> scratches;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, file_count, 1),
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

// Step 1's imports resolved: per file, each import's targets in the
// resolver's order, and the sorted distinct files of them all.
struct ResolvedImports {
    std::vector<std::vector<std::vector<std::uint32_t>>> targets;  // [file][import]
    std::vector<std::vector<std::uint32_t>> imported;               // per file
};

// Step 1's resolving, on the worker pool, one job per file.
ResolvedImports resolve_imports(const SymbolIndex& index, const ImportResolver& resolver) {
    ResolvedImports out;
    out.targets.resize(index.files.size());
    out.imported.resize(index.files.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, index.files.size(), 1),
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

// The symbol a callee written with a path stands for (qualified_calls.hpp),
// picked among its candidates of the caller's language family as a plain name is.
std::uint32_t resolve_qualified(std::string_view callee, std::uint32_t caller, std::uint32_t file,
                                const NameResolver& resolver, const QualifiedCallTargets& qualified,
                                const CallGroups& groups, const MemberVisibility& visibility,
                                std::vector<std::uint32_t>& candidates, std::vector<std::uint32_t>& preferred,
                                std::vector<std::uint32_t>& kept) {
    const std::optional<CalleePath> path = callee_path(callee);
    if (!path) return kUnresolved;
    qualified.find(*path, caller, file, candidates, preferred);
    const std::uint8_t family = groups.family_of_symbol(caller);
    std::erase_if(candidates, [&](std::uint32_t id) { return groups.family_of_symbol(id) != family; });
    const std::span<const std::uint32_t> shown = visibility.visible(candidates, file, kept);
    return shown.empty() ? kUnresolved : resolver.pick(shown, file, preferred);
}

// The files a module a file imports resolves to, once asked for; a Python
// "from m import x" counts only where x is a module.
struct ModuleFiles {
    bool resolved = false;
    bool module = true;
    std::vector<std::uint32_t> files;  // sorted, unique
};

// What step 2 reads about the caller's file while its calls resolve.
struct CallerFile {
    const IndexFile& file;
    std::span<const std::vector<std::uint32_t>> import_targets;  // step 1's, per import
    std::uint8_t family;
    std::vector<ModuleReceiver> modules;  // module_receivers.hpp
    std::vector<ModuleFiles> module_files;  // per entry of `modules`
};

// Step 2: the package names of the Go packages `file` imports, one per
// import (empty where the import resolves to no file of the index that names
// one): the package clause of the first of its files that is no test.
std::vector<std::string_view> go_import_packages(const IndexFile& file, const SymbolIndex& index,
                                                 std::span<const FileDerivations> derived,
                                                 std::span<const std::vector<std::uint32_t>> import_targets) {
    std::vector<std::string_view> packages(file.imports.size());
    if (file.language != IndexLanguage::Go) return packages;
    for (std::uint32_t i = 0; i < file.imports.size() && i < import_targets.size(); ++i) {
        for (const std::uint32_t target : import_targets[i]) {
            if (target >= derived.size() || index.files[target].path.ends_with("_test.go")) continue;
            const std::string_view package = derived[target].import_names.package;
            if (package.empty()) continue;
            packages[i] = package;
            break;
        }
    }
    return packages;
}

// The module `import` of `caller` stands for: the import's files, or for the
// item of a Python "from m import x", the module m.x alone.
ModuleFiles resolve_module(const CallerFile& caller, const ModuleReceiver& entry, const ImportResolver& imports) {
    ModuleFiles out;
    out.resolved = true;
    const Import& import = caller.file.imports[entry.import];
    if (entry.item == ImportBinding::kWholeModule) {
        if (entry.import < caller.import_targets.size()) out.files = caller.import_targets[entry.import];
    } else {
        Import item;
        item.source = import.source;
        if (!item.source.ends_with('.')) item.source += '.';
        item.source += import.items[entry.item];
        out.files = imports.resolve(item, caller.file.id);
        out.module = !out.files.empty();
    }
    std::sort(out.files.begin(), out.files.end());
    out.files.erase(std::unique(out.files.begin(), out.files.end()), out.files.end());
    return out;
}

// The files the module the file imports under the name `receiver` resolves
// to, or null when the file imports no module under that name.
const std::vector<std::uint32_t>* module_files(CallerFile& caller, std::string_view receiver,
                                               const ImportResolver& imports) {
    const std::span<const ModuleReceiver> found = find_module_receivers(caller.modules, receiver);
    for (const ModuleReceiver& entry : found) {
        ModuleFiles& files = caller.module_files[static_cast<std::size_t>(&entry - caller.modules.data())];
        if (!files.resolved) files = resolve_module(caller, entry, imports);
        if (files.module) return &files.files;
    }
    return nullptr;
}

// Whether a function of `language` is called without a receiver only where it
// belongs to no type (Python, JavaScript, TypeScript, Go, Rust), unlike Java
// and C++, where a method calls its class's methods by their bare names.
bool bare_calls_reach_only_free_functions(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Python:
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript:
        case IndexLanguage::Go:
        case IndexLanguage::Rust:
            return true;
        default:
            return false;
    }
}

// Whether a call on a receiver in `language` reaches members only (or modules'
// functions): the languages with methods. C's `ops->write(x)` calls through a
// field, and keeps the rule of a bare call.
bool receivers_name_members(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Rust:
        case IndexLanguage::Cpp:
        case IndexLanguage::Java:
        case IndexLanguage::Python:
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript:
        case IndexLanguage::Go:
            return true;
        default:
            return false;
    }
}

// The C++ functions of `symbols` (ascending) that may be methods of a class
// whose body the grammar could not read (lines of macro calls without ";"
// end it early, and the methods after them stand at namespace scope): none
// that is file-local (`static`), and no C function, which is never a member.
std::vector<std::uint32_t> unread_methods(std::span<const std::uint32_t> symbols, const SymbolIndex& index) {
    std::vector<std::uint32_t> functions;
    for (const std::uint32_t id : symbols) {
        const IndexSymbol& symbol = index.symbols[id];
        if (symbol.kind == IndexSymbolKind::Function && symbol.visibility != Visibility::Private &&
            index.files[symbol.file_id].language == IndexLanguage::Cpp) {
            functions.push_back(id);
        }
    }
    return functions;
}

// Python, JavaScript, TypeScript, Go: the functions of the modules the file
// imports under the names `callee` is called on (any symbol of the name,
// those of the module's files first; a built-in only there), each once, into
// `targets`. True when the name is also called on a receiver that names no
// module (a value, or a receiver that is no plain name).
bool resolve_module_receivers(const model::CalledName& callee, std::span<const std::uint32_t> all,
                              CallerFile& caller, const NameResolver& resolver, const SymbolIndex& index,
                              const ImportResolver& imports, std::vector<std::uint32_t>& targets) {
    bool on_value = callee.on_other_receiver;
    for (const std::string& receiver : callee.receivers) {
        const std::vector<std::uint32_t>* files = module_files(caller, receiver, imports);
        if (files == nullptr) {
            on_value = true;
            continue;
        }
        if (all.empty()) continue;
        const std::uint32_t target = resolver.pick(all, caller.file.id, *files);
        if (callee.builtin && !std::binary_search(files->begin(), files->end(), index.symbols[target].file_id)) {
            continue;
        }
        if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
    }
    return on_value;
}

// The symbol a callee written without a path stands for: a bare call any
// symbol of its name (a bare built-in, in the languages whose methods are
// never called bare, a function of no type); a built-in called on a class
// (Java) the class's own method; any other call on a receiver a member, and
// in C++, when no member has the name, a function that may be a method of a
// class the parser could not read (unread_methods). In Python, JavaScript,
// TypeScript and Go, calls on modules the file imports reach those modules'
// functions (resolve_module_receivers, into `module_targets`), and the bare
// call or the member stands for the other calls only. Only symbols of the
// caller's language family count.
std::uint32_t resolve_plain(const model::CalledName& callee, CallerFile& caller, const NameResolver& resolver,
                            const NameGroups& names, const CallGroups& groups, const SymbolIndex& index,
                            const ImportResolver& imports, const MemberVisibility& visibility,
                            std::vector<std::uint32_t>& kept, std::vector<std::uint32_t>& module_targets) {
    const std::uint32_t number = names.find(callee.name);
    if (number == text::TextIds::kNone) return kUnresolved;
    const std::uint32_t file = caller.file.id;
    const IndexLanguage language = caller.file.language;
    const std::span<const std::uint32_t> all = groups.all(number, caller.family);
    bool on_value = callee.on_receiver;
    if (!caller.modules.empty()) {
        on_value = resolve_module_receivers(callee, all, caller, resolver, index, imports, module_targets);
    }
    if (callee.bare || !receivers_name_members(language)) {
        const std::span<const std::uint32_t> bare = visibility.visible(
            callee.builtin && bare_calls_reach_only_free_functions(language) ? groups.free(number, caller.family) : all,
            file, kept);
        if (!callee.bare && callee.builtin) return kUnresolved;
        return bare.empty() ? kUnresolved : resolver.pick(bare, file, {});
    }
    if (language == IndexLanguage::Java) {
        for (const std::string& receiver : callee.receivers) {
            if (all.empty()) break;
            // `StringUtils.isEmpty(s)`: the isEmpty of a class named StringUtils.
            const std::span<const std::uint32_t> own =
                visibility.visible(groups.members_of(callee.name, receiver), file, kept);
            if (!own.empty()) return resolver.pick(own, file, {});
        }
    }
    if (callee.builtin || !on_value) return kUnresolved;
    const std::span<const std::uint32_t> members = visibility.visible(groups.members(number, caller.family), file, kept);
    if (members.empty() && language == IndexLanguage::Cpp) {
        const std::vector<std::uint32_t> functions = unread_methods(all, index);
        return functions.empty() ? kUnresolved : resolver.pick(functions, file, {});
    }
    return members.empty() ? kUnresolved : resolver.pick(members, file, {});
}

// A worker's reusable state for step 2.
struct CallScratch {
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> preferred;
    std::vector<std::uint32_t> module_targets;  // a callee's targets, in order
    std::vector<std::uint32_t> visible;         // candidates left by MemberVisibility
};

// What step 2 reads, built once for all files.
struct CallTables {
    const SymbolIndex& index;
    const NameResolver& resolver;
    const NameGroups& names;
    const CallGroups& groups;
    const QualifiedCallTargets& qualified;
    const MemberVisibility& visibility;
    const ImportResolver& imports;
    const ResolvedImports& resolved;
    std::span<const FileDerivations> derived;
};

// own_class_member of a Python callee called on self or cls.
std::optional<std::uint32_t> own_class_target(const CallTables& tables, const model::CalledName& callee,
                                              std::uint32_t caller) {
    const std::uint32_t number = tables.names.find(callee.name);
    if (number == text::TextIds::kNone) return std::nullopt;
    return own_class_member(tables.index, caller, tables.names.group(number));
}

// Step 2 for one file: its (caller, callee) pairs in the order of its calls.
EdgeList file_calls(const CallTables& tables, const IndexFile& file, CallScratch& scratch) {
    EdgeList pairs;
    const FileDerivations& derived = tables.derived[file.id];
    const std::span<const std::vector<std::uint32_t>> import_targets = tables.resolved.targets[file.id];
    const std::vector<std::string_view> go_packages =
        go_import_packages(file, tables.index, tables.derived, import_targets);
    CallerFile caller_file{file, import_targets, call_family(file.language),
                           module_receivers(file, derived.import_names, go_packages), {}};
    caller_file.module_files.resize(caller_file.modules.size());
    std::vector<std::uint32_t>& module_targets = scratch.module_targets;
    for (const SymbolCalls& entry : derived.calls) {
        const std::uint32_t caller = file.symbols_start + entry.caller;
        for (const model::CalledName& callee : entry.callees) {
            const bool plain = callee.name.find("::") == std::string::npos;
            module_targets.clear();
            // `self.f()` and `cls.f()` in Python: f of the caller's own class first.
            const std::optional<std::uint32_t> own =
                plain && called_on_own_class(callee, file.language) ? own_class_target(tables, callee, caller)
                                                                    : std::nullopt;
            if (own) module_targets.push_back(*own);
            const std::uint32_t target =
                own && called_only_on_own_class(callee) ? kUnresolved
                : plain ? resolve_plain(callee, caller_file, tables.resolver, tables.names, tables.groups, tables.index,
                                        tables.imports, tables.visibility, scratch.visible, module_targets)
                        : resolve_qualified(callee.name, caller, file.id, tables.resolver, tables.qualified,
                                            tables.groups, tables.visibility, scratch.candidates, scratch.preferred,
                                            scratch.visible);
            if (target != kUnresolved &&
                std::find(module_targets.begin(), module_targets.end(), target) == module_targets.end()) {
                module_targets.push_back(target);
            }
            for (const std::uint32_t to : module_targets) {
                if (to != caller) pairs.emplace_back(caller, to);
            }
        }
    }
    return pairs;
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
    std::optional<QualifiedCallTargets> qualified;
    tbb::parallel_invoke([&] { resolved = resolve_imports(index, imports); },
                         [&] {
                             names.emplace(index);
                             groups.emplace(index, *names, derived);
                         },
                         [&] { qualified.emplace(index, derived, imports); });
    add_import_edges(resolved, graph);
    const NameResolver resolver(index, *names, resolved.imported);
    const MemberVisibility visibility(index, derived, qualified->rust_targets());
    add_call_edges(CallTables{index, resolver, *names, *groups, *qualified, visibility, imports, resolved, derived},
                   graph);
    const auto start = std::chrono::steady_clock::now();
    add_reference_edges(index, resolver, derived, graph);
    if (reference_seconds) {
        *reference_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

}  // namespace tarvelline::index
