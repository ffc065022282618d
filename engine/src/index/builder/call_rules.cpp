#include "index/builder/call_rules.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "index/builder/module_receivers.hpp"
#include "index/builder/parse_files.hpp"
#include "index/import_aliases.hpp"
#include "index/import_paths.hpp"
#include "text/ascii_bytes.hpp"
#include "text/text_ids.hpp"

// How a call finds the symbol it stands for. resolve_call() holds the rules
// in the order a call goes through them; the tables they read are built in
// call_tables.hpp, qualified_calls.hpp and module_receivers.hpp.
namespace tarvelline::index {
namespace {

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
    std::vector<std::string_view> imported_types;  // Rust: names its `use` paths end in, sorted
    // The words each of its symbols names (by position, then word), once asked for.
    std::vector<std::pair<std::uint32_t, std::string_view>> named;
    bool named_ready = false;
    std::vector<ImportAlias> aliases;  // by name, then import
    // The files its imports lead to, directly or through the files those
    // import, sorted, once asked for.
    std::vector<std::uint32_t> reached;
    bool reached_ready = false;
};

// Whether the body of the file's symbol at position `local` names `word`.
bool body_names(CallerFile& caller, const ReferenceWords& words, std::uint32_t local, std::string_view word) {
    if (!caller.named_ready) {
        caller.named_ready = true;
        for (const auto& [symbol, at] : words.uses) caller.named.emplace_back(symbol, words.words[at]);
        std::sort(caller.named.begin(), caller.named.end());
    }
    return std::binary_search(caller.named.begin(), caller.named.end(), std::pair(local, word));
}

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
            if (target >= derived.size() || import_paths::is_go_test_file(index.files[target].path)) continue;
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

// The caller of the call under resolution, with its worker's scratch.
struct Caller {
    std::uint32_t id;
    CallerFile& file;
    CallScratch& scratch;
};

// One callee written without a path, while the rules decide it.
struct Call {
    const model::CalledName& callee;
    Caller& caller;
    std::uint32_t number;                // the name's number in NameGroups
    std::span<const std::uint32_t> all;  // every symbol of the name in the caller's language family
};

// A step's answer: the call's target (kUnresolved for none), or nothing when
// the call goes on to the next step.
using Decision = std::optional<std::uint32_t>;

// How many classes around a Java caller, and levels of the types they
// extend, its bare calls may reach methods of.
constexpr std::size_t kClassDepth = 8;

// Step "nested scope": a function nested in another function's body is a
// candidate only for calls from within that body. A caller's calls include
// those of the functions nested in it, so a caller around that body counts.
bool nested_scope_step(const CallTables& tables, std::uint32_t caller, std::uint32_t candidate) {
    const std::uint32_t around = tables.scopes.nested_in(candidate);
    if (around == kUnresolved || around == caller) return true;
    const IndexSymbol& body = tables.index.symbols[around];
    const IndexSymbol& from = tables.index.symbols[caller];
    return from.file_id == body.file_id && (holds(body, from) || holds(from, body));
}

// Step "language boundary": a call from a C file never reaches a symbol
// inside a C++ namespace or class, save a function with C linkage.
bool language_boundary_step(const CallTables& tables, const Caller& caller, std::uint32_t candidate) {
    return caller.file.file.language != IndexLanguage::C || !tables.scopes.in_cpp_scope(candidate);
}

// Whether every call may reach `candidate` from `caller` (the scope steps).
bool reachable(const CallTables& tables, const Caller& caller, std::uint32_t candidate) {
    return nested_scope_step(tables, caller.id, candidate) && language_boundary_step(tables, caller, candidate);
}

// Whether the caller's file has `target_file` in view: it is the caller's
// own file, one of `preferred` or one its imports resolve to.
bool file_in_view(const CallTables& tables, std::uint32_t file, std::uint32_t target_file,
                  std::span<const std::uint32_t> preferred) {
    const std::vector<std::uint32_t>& imported = tables.resolved.imported[file];
    return target_file == file || std::binary_search(imported.begin(), imported.end(), target_file) ||
           std::find(preferred.begin(), preferred.end(), target_file) != preferred.end();
}

bool class_lineage(const CallTables& tables, std::uint32_t caller, std::vector<std::string_view>& out);
struct Caller;
std::uint32_t top_level_in(const CallTables& tables, Caller& caller, std::uint32_t number,
                           std::span<const std::uint32_t> files);

// The name of the type `id` is a member of: its nearest qualifier that is
// no module, else its parent's name; empty for neither.
std::string_view owner_name(const CallTables& tables, std::uint32_t id) {
    const std::string_view type = tables.scopes.owner_type(id);
    if (!type.empty()) return type;
    const IndexSymbol& symbol = tables.index.symbols[id];
    return symbol.parent && *symbol.parent < tables.index.symbols.size() ? tables.index.symbols[*symbol.parent].name
                                                                         : std::string_view();
}

// Whether the caller names the type `type`: its body does, or in Java, C#
// and Kotlin it is a class around the caller or one they extend or
// implement, as far as their heads tell (class_lineage, into the scratch's
// `own_classes` once `lineage_ready` is false).
bool caller_names(const CallTables& tables, Caller& caller, std::string_view type, bool& lineage_ready) {
    const IndexFile& file = caller.file.file;
    if (body_names(caller.file, tables.derived[file.id].references, caller.id - file.symbols_start, type)) return true;
    if (file.language != IndexLanguage::Java && file.language != IndexLanguage::CSharp &&
        file.language != IndexLanguage::Kotlin) {
        return false;
    }
    std::vector<std::string_view>& own = caller.scratch.own_classes;
    if (!lineage_ready) class_lineage(tables, caller.id, own);
    lineage_ready = true;
    return std::find(own.begin(), own.end(), type) != own.end();
}

// Whether files `a` and `b` are of one package, whose types need no import:
// both declare the same Java package (a test under src/test/java shares the
// package of its class under src/main/java), or where either declares none
// (Kotlin and C# files declare none here), both lie in one folder.
bool same_package(const CallTables& tables, const IndexFile& a, const IndexFile& b) {
    const std::string_view declared_a = tables.derived[a.id].import_names.package;
    const std::string_view declared_b = tables.derived[b.id].import_names.package;
    if (!declared_a.empty() && !declared_b.empty()) return declared_a == declared_b;
    return import_paths::folder_of(a.path) == import_paths::folder_of(b.path);
}

// Whether the caller has in view the type `type` that `candidate` is a
// member of: its file is one the caller's file has in view
// (file_in_view); in Java, Kotlin and C# one of the caller's package
// (same_package), whose types need no import; in Rust the file imports the
// type by name, maybe through a re-export (`use clap::Arg;`).
bool type_in_view(const CallTables& tables, const Caller& caller, std::uint32_t candidate, std::string_view type,
                  std::span<const std::uint32_t> preferred) {
    const IndexFile& own = caller.file.file;
    const IndexFile& target = tables.index.files[tables.index.symbols[candidate].file_id];
    if (file_in_view(tables, own.id, target.id, preferred)) return true;
    switch (own.language) {
        case IndexLanguage::Java:
        case IndexLanguage::Kotlin:
        case IndexLanguage::CSharp: return same_package(tables, own, target);
        case IndexLanguage::Rust: {
            const std::vector<std::string_view>& types = caller.file.imported_types;
            return std::binary_search(types.begin(), types.end(), type);
        }
        default:
            return false;
    }
}

// Step "test boundary": a Go call written in a file that is no _test.go file
// never stands for a definition in one (GoTestSymbols), which only the
// package's tests compile; a test file keeps every candidate.
std::span<const std::uint32_t> test_boundary_step(const CallTables& tables, Caller& caller,
                                                  std::span<const std::uint32_t> candidates) {
    return tables.go_tests.outside_tests(candidates, caller.file.file.id, caller.scratch.outside_tests);
}

// Step "member visibility": of `candidates`, those the caller's language
// lets it name (member_visibility.hpp): no Rust function without `pub` of
// another crate, no `private` Java, Kotlin or C# function of another file.
// When it hides the one the old order would pick, the next of the name by
// id is no likelier the call's target than any other: then only a member of
// a type the caller names and has in view counts (type_in_view:
// `use clap::Arg;` and `Arg::new("t").short('t')`), and only when one type
// holds them.
std::span<const std::uint32_t> member_visibility_step(const CallTables& tables, Caller& caller,
                                                      std::span<const std::uint32_t> candidates,
                                                      std::span<const std::uint32_t> preferred) {
    const std::uint32_t file = caller.file.file.id;
    std::vector<std::uint32_t>& shown = caller.scratch.shown;
    const std::span<const std::uint32_t> visible = tables.visibility.visible(candidates, file, shown);
    if (visible.size() == candidates.size()) return visible;
    if (visible.empty() || std::binary_search(visible.begin(), visible.end(),
                                              tables.resolver.pick(candidates, file, preferred))) {
        return visible;
    }
    // `visible` is `shown` now that it hides one.
    std::optional<std::string_view> owner;
    bool one_type = true;
    bool lineage_ready = false;
    std::erase_if(shown, [&](std::uint32_t id) {
        const std::string_view type = owner_name(tables, id);
        if (type.empty() || !type_in_view(tables, caller, id, type, preferred) ||
            !caller_names(tables, caller, type, lineage_ready)) {
            return true;
        }
        if (!owner) owner = type;
        one_type = one_type && type == *owner;
        return false;
    });
    if (!one_type) shown.clear();
    return shown;
}

// The candidates of `candidates` (ascending, so grouped by file) in `file`.
std::span<const std::uint32_t> in_file(const SymbolIndex& index, std::span<const std::uint32_t> candidates,
                                       std::uint32_t file) {
    const auto file_of = [&](std::uint32_t id) { return index.symbols[id].file_id; };
    const auto first = std::partition_point(candidates.begin(), candidates.end(),
                                            [&](std::uint32_t id) { return file_of(id) < file; });
    const auto last = std::partition_point(first, candidates.end(), [&](std::uint32_t id) { return file_of(id) == file; });
    return {std::to_address(first), static_cast<std::size_t>(last - first)};
}

// The first of `candidates` (symbols of the name numbered `name`, all in
// `file`) that the scope steps let the caller reach, found through the
// name's nested functions by body (AnchoredNames) instead of trying each:
// one nested in no body (for a C caller, in no C++ scope) or, in the
// caller's own file, one nested in a body around the caller or within it.
std::uint32_t first_reachable_in_file(const CallTables& tables, const Caller& caller, std::uint32_t name,
                                      std::span<const std::uint32_t> candidates, std::uint32_t file) {
    const auto any = [](std::uint32_t) { return true; };
    const bool c_caller = caller.file.file.language == IndexLanguage::C;
    const std::uint32_t open = tables.nested.first_unanchored(name, candidates, c_caller, any);
    if (file != caller.file.file.id) return open;
    const std::optional<std::uint32_t> nested =
        tables.nested.first_anchored(name, file, tables.index.symbols[caller.id].span, true, candidates, any);
    if (nested) return std::min(open, *nested);
    for (const std::uint32_t id : candidates) {
        if (reachable(tables, caller, id)) return id;
    }
    return kUnresolved;
}

// pick() once its first choice `first` is out of the caller's reach: the
// same choice among the candidates the scope steps leave, file by file.
std::uint32_t pick_reachable(const CallTables& tables, const Caller& caller, std::uint32_t name,
                             std::span<const std::uint32_t> candidates, std::uint32_t first,
                             std::span<const std::uint32_t> preferred) {
    const std::uint32_t own = caller.file.file.id;
    const auto in = [&](std::uint32_t file) {
        return first_reachable_in_file(tables, caller, name, in_file(tables.index, candidates, file), file);
    };
    if (tables.index.symbols[first].file_id == own) return in(own);
    for (const std::uint32_t file : preferred) {
        if (const std::uint32_t found = in(file); found != kUnresolved) return found;
    }
    if (const std::uint32_t found = in(own); found != kUnresolved) return found;
    const std::vector<std::uint32_t>& imported = tables.resolved.imported[own];
    if (candidates.size() <= imported.size()) {
        for (const std::uint32_t id : candidates) {
            if (std::binary_search(imported.begin(), imported.end(), tables.index.symbols[id].file_id) &&
                reachable(tables, caller, id)) {
                return id;
            }
        }
        return kUnresolved;
    }
    for (const std::uint32_t file : imported) {
        if (const std::uint32_t found = in(file); found != kUnresolved) return found;
    }
    return kUnresolved;
}

// The last step of every other: the target among `all_candidates`
// (ascending, of the caller's family) that the test boundary leaves, member
// visibility shows and the scope steps let the caller reach: the first in a
// file of `preferred`, else in the caller's own file,
// else in a file the caller's file imports, else the first of all (the
// lowest id). The scope steps rule out few symbols, so the pick is tried
// first and the candidates are narrowed only when it fails them; then the
// lowest id is no longer taken, since the name the caller uses is most
// likely a local one of its own that no definition stands for. `name` is the
// candidates' name when they all bear one, so that the narrowing need not try
// each of them (pick_reachable).
std::uint32_t pick(const CallTables& tables, Caller& caller, std::span<const std::uint32_t> all_candidates,
                   std::span<const std::uint32_t> preferred = {}, std::uint32_t name = text::TextIds::kNone) {
    const std::span<const std::uint32_t> shown_or_not = test_boundary_step(tables, caller, all_candidates);
    const std::span<const std::uint32_t> candidates = member_visibility_step(tables, caller, shown_or_not, preferred);
    if (candidates.empty()) return kUnresolved;
    const std::uint32_t file = caller.file.file.id;
    const std::uint32_t first = tables.resolver.pick(candidates, file, preferred);
    if (reachable(tables, caller, first)) return first;
    if (name != text::TextIds::kNone) return pick_reachable(tables, caller, name, candidates, first, preferred);
    std::vector<std::uint32_t>& kept = caller.scratch.reachable;
    kept.clear();
    for (const std::uint32_t id : candidates) {
        if (reachable(tables, caller, id)) kept.push_back(id);
    }
    if (kept.empty()) return kUnresolved;
    const std::uint32_t target = tables.resolver.pick(kept, file, preferred);
    const std::uint32_t target_file = tables.index.symbols[target].file_id;
    // Out of reach in the caller's own file, the name is a local one of
    // another body there, and the caller's, unless the file has one in
    // reach, a local of its own (a parameter or variable): no other file's.
    if (tables.index.symbols[first].file_id == file) return target_file == file ? target : kUnresolved;
    return file_in_view(tables, file, target_file, preferred) ? target : kUnresolved;
}

// Adds `target` to `targets` unless it is there or kUnresolved.
void add_target(std::vector<std::uint32_t>& targets, std::uint32_t target) {
    if (target != kUnresolved && std::find(targets.begin(), targets.end(), target) == targets.end()) {
        targets.push_back(target);
    }
}

// Step "qualifier": a callee written with a path (qualified_calls.hpp) stands
// for the symbols of the caller's family that its path names, those in a
// file its module path leads to first; nothing when there are none.
std::uint32_t qualifier_step(const CallTables& tables, const model::CalledName& callee, Caller& caller) {
    const std::optional<CalleePath> path = callee_path(callee.name);
    if (!path) return kUnresolved;
    std::vector<std::uint32_t>& candidates = caller.scratch.candidates;
    tables.qualified.find(*path, caller.id, caller.file.file.id, candidates, caller.scratch.preferred);
    std::erase_if(candidates,
                  [&](std::uint32_t id) { return tables.groups.family_of_symbol(id) != caller.file.family; });
    return pick(tables, caller, candidates, caller.scratch.preferred);
}

// Step "module receiver": Python, JavaScript, TypeScript and Go calls on
// modules the file imports reach those modules' functions (any symbol of the
// name, those of the module's files first; a built-in only there), one target
// per module, each once, into `targets`. The call goes on for its bare form
// and its other receivers; false when it has none but modules.
bool module_receiver_step(const CallTables& tables, const Call& call, std::vector<std::uint32_t>& targets) {
    const model::CalledName& callee = call.callee;
    CallerFile& file = call.caller.file;
    if (file.modules.empty()) return callee.on_receiver;
    bool on_value = callee.on_other_receiver;
    for (const std::string& receiver : callee.receivers) {
        const std::vector<std::uint32_t>* files = module_files(file, receiver, tables.imports);
        if (files == nullptr) {
            on_value = true;
            continue;
        }
        const std::uint32_t target = pick(tables, call.caller, call.all, *files, call.number);
        if (target == kUnresolved) continue;
        if (callee.builtin && !std::binary_search(files->begin(), files->end(), tables.index.symbols[target].file_id)) {
            continue;
        }
        add_target(targets, target);
    }
    return on_value;
}

// Whether `target` is in the caller's file or one its file imports.
bool in_view(const CallTables& tables, const CallerFile& file, std::uint32_t target) {
    const std::uint32_t target_file = tables.index.symbols[target].file_id;
    const std::vector<std::uint32_t>& imported = tables.resolved.imported[file.file.id];
    return target_file == file.file.id || std::binary_search(imported.begin(), imported.end(), target_file);
}

// Whether one of `ids` (ascending) is in `file`.
bool any_in_file(const CallTables& tables, std::span<const std::uint32_t> ids, std::uint32_t file) {
    const auto at = std::lower_bound(ids.begin(), ids.end(), file, [&](std::uint32_t id, std::uint32_t f) {
        return tables.index.symbols[id].file_id < f;
    });
    return at != ids.end() && tables.index.symbols[*at].file_id == file;
}

// Whether the caller's file defines the first name of `receiver` itself.
bool defines_receiver_root(const CallTables& tables, const Call& call, std::string_view receiver) {
    const std::uint32_t root = tables.names.find(receiver.substr(0, receiver.find('.')));
    return root != text::TextIds::kNone && any_in_file(tables, tables.names.group(root), call.caller.file.file.id);
}

// Whether the file `importer` imports `file`.
bool imports_file(const CallTables& tables, std::uint32_t importer, std::uint32_t file) {
    const std::vector<std::uint32_t>& imported = tables.resolved.imported[importer];
    return std::binary_search(imported.begin(), imported.end(), file);
}

// The target of an object call out of the caller's view (neither in its
// file nor in one it imports), `target` as pick chose it among `own`, or
// kUnresolved: none where the caller's file defines a member of the called
// name; where the file
// defines the receiver's first name itself, the object is its own, and only
// files that import the caller's file add to it (a bundle's objects,
// renamed or replaced, are its own).
std::uint32_t afar_target(const CallTables& tables, const Call& call, std::string_view receiver,
                          std::span<const std::uint32_t> own, std::uint32_t target) {
    const std::uint32_t file = call.caller.file.file.id;
    if (any_in_file(tables, tables.groups.members(call.number, call.caller.file.family), file)) return kUnresolved;
    if (!defines_receiver_root(tables, call, receiver)) return target;
    std::vector<std::uint32_t> adding;
    for (const std::uint32_t id : own) {
        if (imports_file(tables, tables.index.symbols[id].file_id, file)) adding.push_back(id);
    }
    return adding.empty() ? kUnresolved : pick(tables, call.caller, adding, {}, call.number);
}

// The files the caller's file reaches through its imports (CallerFile::reached).
const std::vector<std::uint32_t>& reached_files(const CallTables& tables, CallerFile& file) {
    if (file.reached_ready) return file.reached;
    file.reached_ready = true;
    std::vector<bool> seen(tables.index.files.size(), false);
    seen[file.file.id] = true;
    std::vector<std::uint32_t> next{file.file.id};
    while (!next.empty()) {
        const std::uint32_t at = next.back();
        next.pop_back();
        for (const std::uint32_t imported : tables.resolved.imported[at]) {
            if (seen[imported]) continue;
            seen[imported] = true;
            file.reached.push_back(imported);
            next.push_back(imported);
        }
    }
    std::sort(file.reached.begin(), file.reached.end());
    return file.reached;
}

// A call on one receiver, for the object receiver rules.
struct ObjectCall {
    const CallTables& tables;
    const Call& call;
    std::string_view receiver;
};

// Whether the caller sees the objects of `file` that are defined inside a
// function: those of its own file; a file with imports, those of the files
// it reaches through them, not one inside a function of a file it does not
// reach (a bundled copy's, in the bundle's wrapper); where the file defines
// the receiver's first name, what files importing it add to that object. A
// script without imports sees any. Objects at the top level of any file are
// in every caller's sight (a framework hands its objects to functions in
// files that never import it).
bool sees_inner_objects_of(const ObjectCall& at, std::uint32_t file) {
    CallerFile& own = at.call.caller.file;
    if (file == own.file.id || own.file.imports.empty()) return true;
    const std::vector<std::uint32_t>& reached = reached_files(at.tables, own);
    if (std::binary_search(reached.begin(), reached.end(), file)) return true;
    return imports_file(at.tables, file, own.file.id) && defines_receiver_root(at.tables, at.call, at.receiver);
}

// Appends to `out` the functions of `ids` (ascending) in files whose inner
// objects the caller sees.
void append_in_sight(const ObjectCall& at, std::span<const std::uint32_t> ids, std::vector<std::uint32_t>& out) {
    for (const std::uint32_t id : ids) {
        if (sees_inner_objects_of(at, at.tables.index.symbols[id].file_id)) out.push_back(id);
    }
}

// What the caller sees of `object` through the receiver (objects_in_sight)
// into `sight`, whose `nesting` is ready.
void decide_sight(const ObjectCall& at, const ObjectMembers& object, ObjectSight& sight) {
    std::vector<std::uint32_t>& inner = at.call.caller.scratch.in_sight;
    inner.clear();
    append_in_sight(at, object.inner(), inner);
    std::vector<std::uint32_t>& kept = sight.kept;
    kept.clear();
    sight.hides = false;
    if (!object.top().empty() || !inner.empty() || !sight.nesting.empty()) {
        sight.hides = sight.nesting.size() < object.local().size();
        if (inner.empty() && sight.nesting.empty()) {
            sight.targets = object.top();
            return;
        }
        std::merge(inner.begin(), inner.end(), sight.nesting.begin(), sight.nesting.end(), std::back_inserter(kept));
        const auto middle = static_cast<std::ptrdiff_t>(kept.size());
        kept.insert(kept.end(), object.top().begin(), object.top().end());
        std::inplace_merge(kept.begin(), kept.begin() + middle, kept.end());
        sight.targets = kept;
        return;
    }
    // Only other functions' own objects: those in sight stay.
    if (at.call.caller.file.file.imports.empty()) {
        sight.targets = object.all();
        return;
    }
    const std::span<const std::uint32_t> local = object.local();
    const std::span<const ObjectMembers::FileRun> runs = object.local_files();
    const auto keep = [&](const ObjectMembers::FileRun& run) {
        kept.insert(kept.end(), local.begin() + run.begin, local.begin() + run.end);
    };
    CallerFile& own = at.call.caller.file;
    const std::vector<std::uint32_t>& reached = reached_files(at.tables, own);
    if (reached.size() < runs.size() && !defines_receiver_root(at.tables, at.call, at.receiver)) {
        // Fewer files in sight than files with such objects: look those up.
        const auto keep_file = [&](std::uint32_t file) {
            const auto run = std::partition_point(runs.begin(), runs.end(),
                                                  [&](const ObjectMembers::FileRun& r) { return r.file < file; });
            if (run != runs.end() && run->file == file) keep(*run);
        };
        const auto after_own = std::upper_bound(reached.begin(), reached.end(), own.file.id);
        std::for_each(reached.begin(), after_own, keep_file);
        keep_file(own.file.id);
        std::for_each(after_own, reached.end(), keep_file);
    } else {
        for (const ObjectMembers::FileRun& run : runs) {
            if (sees_inner_objects_of(at, run.file)) keep(run);
        }
    }
    if (!object.local_top().empty()) {
        const auto middle = static_cast<std::ptrdiff_t>(kept.size());
        kept.insert(kept.end(), object.local_top().begin(), object.local_top().end());
        std::inplace_merge(kept.begin(), kept.begin() + middle, kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    }
    sight.targets = kept;
}

// The functions of the name that belong to an object named `owner`
// (members_of_object) which the caller may reach through a receiver naming
// that object: those of objects in its sight (sees_inner_objects_of). An
// object literal that a variable declared in a function holds is that
// function's own, and outside it the variable's name stands for something
// else: where the caller sees an object that is no other function's own
// (one in no function, or its own function's, which holds it or lies within
// it), the receiver's name stands for that: the functions of other
// functions' own objects of the name are no targets of the call at all, nor
// of its member step (the scratch's `hiding`); where it sees none, such an
// object may have been handed on under its name, and stays.
std::span<const std::uint32_t> objects_in_sight(const CallTables& tables, const Call& call, std::string_view receiver,
                                                std::string_view owner) {
    const ObjectMembers* object = tables.groups.members_of_object(call.callee.name, owner);
    if (object == nullptr) return {};
    CallScratch& scratch = call.caller.scratch;
    ObjectSight& sight = scratch.sights[object];
    const IndexSymbol& from = tables.index.symbols[call.caller.id];
    if (sight.file != from.file_id || sight.start_line != from.span.start_line ||
        sight.end_line != from.span.end_line) {
        // What the caller sees follows from its file and the functions that nest it.
        std::vector<std::uint32_t>& nesting = scratch.in_sight;
        object->nesting(from.file_id, from.span, nesting);
        sight.decided = sight.decided && sight.file == from.file_id && sight.nesting == nesting;
        sight.file = from.file_id;
        sight.start_line = from.span.start_line;
        sight.end_line = from.span.end_line;
        sight.nesting.swap(nesting);
    }
    const std::string_view root = receiver.substr(0, receiver.find('.'));
    if (!sight.decided || sight.root != root) {
        decide_sight(ObjectCall{tables, call, receiver}, *object, sight);
        sight.root = root;
        sight.decided = true;
    }
    if (sight.hides) {
        scratch.hiding.push_back(object);
        scratch.in_scope.push_back(sight.nesting);
    }
    return sight.targets;
}

// Whether `id` stands at the top level of its file or of a module in it.
bool at_top_level(const CallTables& tables, std::uint32_t id) {
    const std::uint32_t around = tables.scopes.container(id);
    return around == kUnresolved || tables.index.symbols[around].kind == IndexSymbolKind::Module;
}

void files_importing_name(const CallTables& tables, const CallerFile& file, std::string_view name,
                          std::vector<std::uint32_t>& out);

// Whether the plain name `receiver` names a JavaScript or TypeScript function
// or class the caller sees from outside it: one of its own file at the top
// level or nested in a function around the caller, or one at the top level
// of a file the caller's file imports by that name. A call on it is a call on
// the function object itself. Not from within the function, where the
// receiver may stand for `this`, an instance; and only a name some function
// is assigned to as a member of (`jQuery.param = function`), since a local
// variable may hide it (minified code reuses one-letter names everywhere).
bool names_function_in_view(const CallTables& tables, Caller& caller, std::string_view receiver) {
    if (receiver.find('.') != std::string_view::npos || !tables.groups.has_object(receiver)) return false;
    const std::uint32_t number = tables.names.find(receiver);
    if (number == text::TextIds::kNone) return false;
    const IndexSymbol& from = tables.index.symbols[caller.id];
    std::vector<std::uint32_t>& importing = caller.scratch.preferred;
    bool imports_ready = false;
    for (const std::uint32_t id : tables.groups.all(number, caller.file.family)) {
        const IndexSymbol& symbol = tables.index.symbols[id];
        if (symbol.kind != IndexSymbolKind::Function && symbol.kind != IndexSymbolKind::Class) continue;
        if (symbol.file_id == from.file_id) {
            if (holds(symbol, from)) continue;
            if (at_top_level(tables, id) ||
                (tables.scopes.nested_in(id) != kUnresolved && nested_scope_step(tables, caller.id, id))) {
                return true;
            }
            continue;
        }
        if (!at_top_level(tables, id)) continue;
        if (!imports_ready) files_importing_name(tables, caller.file, receiver, importing);
        imports_ready = true;
        if (std::binary_search(importing.begin(), importing.end(), symbol.file_id)) return true;
    }
    return false;
}

// The files that `files` import, sorted and unique, into `out`.
void files_imported_by(const CallTables& tables, std::span<const std::uint32_t> files, std::vector<std::uint32_t>& out) {
    out.clear();
    for (const std::uint32_t file : files) {
        const std::vector<std::uint32_t>& imported = tables.resolved.imported[file];
        out.insert(out.end(), imported.begin(), imported.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// The named property `key` of the object written `object` in `file`, or null.
const model::NamedProperty* named_property(const CallTables& tables, std::uint32_t file, std::string_view object,
                                           std::string_view key) {
    const std::vector<model::NamedProperty>& properties = tables.derived[file].named_properties;
    const auto at = std::lower_bound(properties.begin(), properties.end(), std::pair(object, key),
                                     [](const model::NamedProperty& p, const auto& wanted) {
                                         return std::pair<std::string_view, std::string_view>(p.object, p.key) <
                                                wanted;
                                     });
    return at != properties.end() && at->object == object && at->key == key ? &*at : nullptr;
}

// What the name `value` stands for at the top level of `file`: its own
// definition there, else the definition of what the file imports under that
// name at the top level of the import's files or of those they import (they
// pass it on); kUnresolved for none, as for a name from outside the
// repository or a default import, whose exported name is unknown.
std::uint32_t top_level_meaning(const CallTables& tables, Caller& caller, std::uint32_t file, std::string_view value) {
    const std::uint32_t own = tables.names.find(value);
    const std::uint32_t files[] = {file};
    if (own != text::TextIds::kNone) {
        const std::uint32_t target = top_level_in(tables, caller, own, files);
        if (target != kUnresolved) return target;
    }
    const std::span<const std::vector<std::uint32_t>> targets = tables.resolved.targets[file];
    for (const ImportBinding& binding : tables.derived[file].import_names.bindings) {
        if (binding.name != value || binding.imported.empty() || binding.import >= targets.size()) continue;
        const std::uint32_t number = tables.names.find(binding.imported);
        if (number == text::TextIds::kNone || targets[binding.import].empty()) return kUnresolved;
        const std::uint32_t target = top_level_in(tables, caller, number, targets[binding.import]);
        if (target != kUnresolved) return target;
        std::vector<std::uint32_t> passing;
        files_imported_by(tables, targets[binding.import], passing);
        return top_level_in(tables, caller, number, passing);
    }
    return kUnresolved;
}

// Step "named property": a JavaScript or TypeScript call on an object
// literal whose property of the called name is a plain name
// (`compatUtils.isCompatEnabled()` with `export const compatUtils = {
// isCompatEnabled }`) stands for what that name stands for in the object's
// file (top_level_meaning). The object is the one the receiver writes in the
// caller's own file, else one the file imports under the receiver's first
// name by a named import. The target, or kUnresolved when the object's
// property names nothing of the repository; nothing when the receiver names
// no such object.
Decision named_property_step(const CallTables& tables, const model::CalledName& callee, Caller& caller,
                             std::string_view receiver) {
    const std::uint32_t own_file = caller.file.file.id;
    if (const model::NamedProperty* property = named_property(tables, own_file, receiver, callee.name)) {
        return top_level_meaning(tables, caller, own_file, property->value);
    }
    const std::size_t dot = receiver.find('.');
    const std::string_view root = receiver.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? std::string_view() : receiver.substr(dot);
    const std::span<const std::vector<std::uint32_t>> targets = caller.file.import_targets;
    for (const ImportBinding& binding : tables.derived[own_file].import_names.bindings) {
        if (binding.name != root || binding.imported.empty() || binding.import >= targets.size()) continue;
        const std::string object = binding.imported + std::string(rest);
        for (const std::uint32_t file : targets[binding.import]) {
            if (const model::NamedProperty* property = named_property(tables, file, object, callee.name)) {
                return top_level_meaning(tables, caller, file, property->value);
            }
        }
    }
    return std::nullopt;
}

// Step "object receiver": a JavaScript or TypeScript call on a receiver that
// names one of the repository's objects (`Chrome.f()`, `jQuery.fx.stop()`,
// `this.f()` in a function of that object; the parser gives the object's
// name for `this`) stands for that object's own function of the name: among
// the members whose nearest qualifier is the receiver's last name, as pick
// chooses, out of the caller's view only as afar_target allows. One target
// per such receiver, each once, into `targets`. False when the call is on
// nothing but such objects and modules, and so decided. `on_functions` tells
// whether every receiver it leaves names a function the caller sees
// (names_function_in_view), and no other receiver is left.
bool object_receiver_step(const CallTables& tables, const Call& call, std::vector<std::uint32_t>& targets,
                          bool& on_functions) {
    const model::CalledName& callee = call.callee;
    CallerFile& file = call.caller.file;
    on_functions = false;
    if (call_family(file.file.language) != call_family(IndexLanguage::JavaScript)) return true;
    bool left = callee.on_other_receiver;
    bool functions_only = !left;
    for (const std::string& receiver : callee.receivers) {
        if (!file.modules.empty() && module_files(file, receiver, tables.imports) != nullptr) continue;
        if (const Decision named = named_property_step(tables, callee, call.caller, receiver)) {
            add_target(targets, *named);
            continue;
        }
        if (callee.builtin) continue;
        const std::size_t dot = receiver.rfind('.');
        const std::string_view owner = dot == std::string::npos ? std::string_view(receiver)
                                                                : std::string_view(receiver).substr(dot + 1);
        const std::span<const std::uint32_t> own = objects_in_sight(tables, call, receiver, owner);
        std::uint32_t target = own.empty() ? kUnresolved : pick(tables, call.caller, own, {}, call.number);
        if (target == kUnresolved || in_view(tables, file, target)) {
            // Every constructor has a `prototype`: only the caller's own file tells whose.
            if (owner == "prototype" && target != kUnresolved &&
                tables.index.symbols[target].file_id != file.file.id) {
                target = kUnresolved;
            }
        } else {
            target = owner == "prototype" ? kUnresolved : afar_target(tables, call, receiver, own, target);
        }
        if (target == kUnresolved) {
            left = true;
            functions_only = functions_only && names_function_in_view(tables, call.caller, receiver);
            continue;
        }
        add_target(targets, target);
    }
    on_functions = left && functions_only && !callee.builtin;
    return left || callee.builtin;
}

// The last segment of an import's source ("a::b::c", "a.b.c", "a/b/c" give c).
std::string_view imported_name(std::string_view source) {
    const std::size_t at = source.find_last_of(":./\\");
    return at == std::string_view::npos ? source : source.substr(at + 1);
}

// Rust: the last names of the file's `use` paths that lead to a file of the
// index (`use clap::{Arg, Command};` gives Arg and Command, though the path
// may reach them through a re-export), sorted, unique.
std::vector<std::string_view> rust_imported_names(const IndexFile& file,
                                                  std::span<const std::vector<std::uint32_t>> import_targets) {
    std::vector<std::string_view> names;
    if (file.language != IndexLanguage::Rust) return names;
    for (std::size_t i = 0; i < file.imports.size() && i < import_targets.size(); ++i) {
        if (!import_targets[i].empty()) names.push_back(imported_name(file.imports[i].source));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The files from which `file` imports `name` by that name, sorted: a Python
// "from m import name" (no alias); a JavaScript or TypeScript named import
// ("import { name }", "const { name } = require"), or a default import,
// namespace or require bound to `name`; a Rust, Java or other `use`/import
// path that ends in it, unless renamed by "as". C and C++ import nothing by
// name.
void files_importing_name(const CallTables& tables, const CallerFile& file, std::string_view name,
                          std::vector<std::uint32_t>& out) {
    out.clear();
    const IndexFile& own = file.file;
    const std::vector<ImportBinding>& bindings = tables.derived[own.id].import_names.bindings;
    switch (own.language) {
        case IndexLanguage::C:
        case IndexLanguage::Cpp:
            return;
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript:
            for (const ImportBinding& binding : bindings) {
                if (binding.name != name || (!binding.imported.empty() && binding.imported != name)) continue;
                if (binding.import >= file.import_targets.size()) continue;
                const std::vector<std::uint32_t>& targets = file.import_targets[binding.import];
                out.insert(out.end(), targets.begin(), targets.end());
            }
            break;
        case IndexLanguage::Python:
            for (const ImportBinding& binding : bindings) {
                if (binding.name != name || binding.item == ImportBinding::kWholeModule) continue;
                if (binding.import >= own.imports.size() || binding.import >= file.import_targets.size()) continue;
                const std::vector<std::string>& items = own.imports[binding.import].items;
                if (binding.item >= items.size() || items[binding.item] != name) continue;
                const std::vector<std::uint32_t>& targets = file.import_targets[binding.import];
                out.insert(out.end(), targets.begin(), targets.end());
            }
            break;
        default:
            for (std::size_t i = 0; i < own.imports.size() && i < file.import_targets.size(); ++i) {
                if (imported_name(own.imports[i].source) != name) continue;
                // "use p::name as other" leaves `name` unbound.
                if (std::any_of(file.aliases.begin(), file.aliases.end(),
                                [&](const ImportAlias& alias) { return alias.import == i; })) {
                    continue;
                }
                out.insert(out.end(), file.import_targets[i].begin(), file.import_targets[i].end());
            }
            break;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Whether `outer` (nearest first) names scopes around `inner`'s: its last
// entries, the outermost, are `inner`'s.
bool encloses(std::span<const std::string> outer, std::span<const std::string> inner) {
    return outer.size() <= inner.size() && std::equal(outer.rbegin(), outer.rend(), inner.rbegin());
}

// Where the supertypes of a C# or Kotlin class head begin: its ":" outside
// parentheses (a Kotlin constructor's parameters have their own).
std::size_t colon_outside_parentheses(std::string_view head) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '(') ++depth;
        if (head[i] == ')' && depth > 0) --depth;
        if (head[i] == ':' && depth == 0) return i;
    }
    return std::string_view::npos;
}

// The names a class head (its signature's text) extends or implements,
// without packages or generic arguments, into `out`: Java's after
// " extends " or " implements ", C#'s and Kotlin's after their ":".
void head_supertypes(std::string_view head, IndexLanguage language, std::vector<std::string_view>& out) {
    head = head.substr(0, head.find('{'));
    std::size_t at = std::string_view::npos;
    if (language == IndexLanguage::Java) {
        at = head.find(" extends ");
        if (at == std::string_view::npos) at = head.find(" implements ");
    } else {
        at = colon_outside_parentheses(head);
    }
    if (at == std::string_view::npos) return;
    std::size_t depth = 0;
    std::size_t start = std::string_view::npos;
    const auto take = [&](std::size_t end) {
        if (start == std::string_view::npos) return;
        std::string_view name = head.substr(start, end - start);
        if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
        if (name != "extends" && name != "implements") out.push_back(name);
        start = std::string_view::npos;
    };
    for (std::size_t i = at; i <= head.size(); ++i) {
        const char c = i < head.size() ? head[i] : ' ';
        if (c == '<') {
            take(i);
            ++depth;
        } else if (c == '>') {
            if (depth > 0) --depth;
        } else if (depth == 0 && (text::is_name_byte(c) || c == '.')) {
            if (start == std::string_view::npos) start = i;
        } else if (depth == 0) {
            take(i);
        }
    }
}

// Java, C#, Kotlin: the names of the classes a bare call in `caller` may
// reach methods of: those around it and, as far as their heads tell, the
// classes and interfaces they extend or implement, up to a few levels, into
// `out`. False when a head runs past its first line, which is all the index
// keeps of it, so that what it extends is unknown.
bool class_lineage(const CallTables& tables, std::uint32_t caller, std::vector<std::string_view>& out) {
    const IndexLanguage language = tables.index.files[tables.index.symbols[caller].file_id].language;
    out.clear();
    bool known = true;
    std::vector<std::uint32_t> classes;
    for (std::uint32_t at = tables.scopes.container(caller); at != kUnresolved && classes.size() < kClassDepth;
         at = tables.scopes.container(at)) {
        if (is_container_kind(tables.index.symbols[at].kind)) classes.push_back(at);
    }
    std::vector<std::string_view> supertypes;
    for (std::size_t i = 0; i < classes.size() && i < kClassDepth * 4; ++i) {
        const IndexSymbol& type = tables.index.symbols[classes[i]];
        if (std::find(out.begin(), out.end(), type.name) != out.end()) continue;
        out.push_back(type.name);
        supertypes.clear();
        if (type.signature) head_supertypes(*type.signature, language, supertypes);
        if (!type.signature || type.signature->find('{') == std::string::npos) known = false;
        for (const std::string_view name : supertypes) {
            const std::uint32_t number = tables.names.find(name);
            if (number == text::TextIds::kNone) continue;
            // The first type of that name in the caller's language stands for it.
            for (const std::uint32_t id : tables.names.group(number)) {
                if (tables.index.files[tables.index.symbols[id].file_id].language == language &&
                    is_container_kind(tables.index.symbols[id].kind)) {
                    classes.push_back(id);
                    break;
                }
            }
        }
    }
    return known;
}

// The candidates (of `all`, ascending) that builtin visibility may show the
// caller, found without trying every symbol of the name: those of its own
// file and of the files in `importing`, and those whose scopes enclose the
// caller's (QualifierChains), or for Java the methods of the classes in
// `own_classes`; any other is at the top of a file that does not import the
// name to the caller. Go (which sees the top of its folder's files) and a
// Java caller that may inherit any class's methods (`any_class`) keep all.
std::span<const std::uint32_t> builtin_candidates(const CallTables& tables, const Caller& caller, std::uint32_t number,
                                                  std::span<const std::uint32_t> all,
                                                  std::span<const std::uint32_t> importing,
                                                  std::span<const std::string_view> own_classes, bool any_class) {
    const IndexLanguage language = caller.file.file.language;
    if (language == IndexLanguage::Go || any_class) return all;
    std::vector<std::uint32_t>& out = caller.scratch.looked;
    out.clear();
    const auto keep = [&](std::span<const std::uint32_t> ids) {
        for (const std::uint32_t id : ids) {
            if (std::binary_search(all.begin(), all.end(), id)) out.push_back(id);
        }
    };
    const std::span<const std::uint32_t> own = in_file(tables.index, all, caller.file.file.id);
    out.insert(out.end(), own.begin(), own.end());
    for (const std::uint32_t file : importing) {
        if (file == caller.file.file.id) continue;
        const std::span<const std::uint32_t> there = in_file(tables.index, all, file);
        out.insert(out.end(), there.begin(), there.end());
    }
    const std::span<const std::string> scopes = tables.scopes.qualifiers(caller.id);
    for (std::size_t k = 0; k < scopes.size(); ++k) {
        keep(tables.chains.with_scopes(number, scopes.subspan(k), caller.scratch.chain_key));
    }
    if (language == IndexLanguage::Java) {
        for (const std::string_view type : own_classes) keep(tables.chains.with_holder(number, tables.names.find(type)));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Step "builtin visibility": a bare call of a name on the language's
// built-in list reaches only a definition the caller can see: in its own
// file one at the top level or in a type or module around the caller, or in
// another file one at the top level that the caller's file imports by that
// name (Go: any file of the caller's package, its folder), or a method of
// the caller's own class. In C++ and Rust its namespaces, types and inline
// modules must also be around the caller. In Java, a method of a class the
// caller's class extends or implements, as far as the class heads say, is
// the caller's own as well, unless private to another file; where a head is
// not known whole, any class's method that is not private to another file.
void builtin_visibility_step(const CallTables& tables, const Caller& caller, std::string_view name,
                             std::uint32_t number, std::span<const std::uint32_t> all, std::vector<std::uint32_t>& out) {
    std::vector<std::uint32_t>& importing = caller.scratch.preferred;
    files_importing_name(tables, caller.file, name, importing);
    const IndexSymbol& from = tables.index.symbols[caller.id];
    const std::string_view folder = import_paths::folder_of(caller.file.file.path);
    const bool java = caller.file.file.language == IndexLanguage::Java;
    std::vector<std::string_view>& own_classes = caller.scratch.own_classes;
    // A Java class whose head the index does not hold whole may inherit any class's methods.
    const bool any_class = java && !class_lineage(tables, caller.id, own_classes);
    if (!java) own_classes.clear();
    const std::span<const std::uint32_t> candidates =
        builtin_candidates(tables, caller, number, all, importing, own_classes, any_class);
    out.clear();
    for (const std::uint32_t id : candidates) {
        const IndexSymbol& symbol = tables.index.symbols[id];
        if (!encloses(tables.scopes.qualifiers(id), tables.scopes.qualifiers(caller.id))) continue;
        const std::uint32_t around = tables.scopes.container(id);
        const bool top = at_top_level(tables, id);
        bool seen = false;
        if (java && !top && (symbol.file_id == from.file_id || symbol.visibility != Visibility::Private) &&
            (any_class || std::find(own_classes.begin(), own_classes.end(), tables.index.symbols[around].name) !=
                              own_classes.end())) {
            seen = true;  // a method of the caller's class, one around it, or one they inherit from
        } else if (symbol.file_id == from.file_id) {
            seen = top || holds(tables.index.symbols[around], from);
        } else if (symbol.kind == IndexSymbolKind::Method && !tables.scopes.qualifiers(id).empty()) {
            seen = true;  // a method of the caller's own class (its qualifiers enclose the caller's)
        } else if (top && caller.file.file.language == IndexLanguage::Go) {
            seen = import_paths::folder_of(tables.index.files[symbol.file_id].path) == folder;
        } else if (top) {
            seen = std::binary_search(importing.begin(), importing.end(), symbol.file_id);
        }
        if (seen) out.push_back(id);
    }
}

// Whether the caller's own file defines `name` at its top level (found
// through AnchoredNames, not by trying each symbol of the name).
bool defined_in_own_file(const CallTables& tables, std::string_view name, const Caller& caller) {
    const std::uint32_t number = tables.names.find(name);
    if (number == text::TextIds::kNone) return false;
    const std::span<const std::uint32_t> mine =
        in_file(tables.index, tables.groups.all(number, caller.file.family), caller.file.file.id);
    return tables.enclosed.first_unanchored(number, mine, false, [](std::uint32_t) { return true; }) != kUnresolved;
}

// The definition of the name numbered `number` at the top level of one of
// `files` that pick takes, or kUnresolved; the name's symbols are looked up
// file by file, not each tried against every file.
std::uint32_t top_level_in(const CallTables& tables, Caller& caller, std::uint32_t number,
                           std::span<const std::uint32_t> files) {
    std::vector<std::uint32_t>& candidates = caller.scratch.candidates;
    candidates.clear();
    const std::span<const std::uint32_t> all = tables.groups.all(number, caller.file.family);
    for (const std::uint32_t file : files) {
        for (const std::uint32_t id : in_file(tables.index, all, file)) {
            if (at_top_level(tables, id)) candidates.push_back(id);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return pick(tables, caller, candidates, files, number);
}

// The name an alias imports, by its number in NameGroups (kNone when no
// symbol has it), and the files its import resolves to.
struct AliasSource {
    std::uint32_t number = text::TextIds::kNone;
    std::span<const std::uint32_t> files;
};

AliasSource alias_source(const CallTables& tables, const Caller& caller, const ImportAlias& alias) {
    if (alias.import >= caller.file.import_targets.size()) return {};
    return {tables.names.find(alias.imported), caller.file.import_targets[alias.import]};
}

// Step "import alias": a bare call of a name that the caller's file imports
// under it from a thing of another name (ImportAlias) stands for the
// imported name, never for another definition of the name it is called by:
// a definition of the imported name at the top level of a file the import
// resolves to. An import inside a function counts only for calls in it, and
// before those of the file's top level; the first alias that gives a target
// decides. Where none does, a definition of the name in the caller's own
// file (one that stands in where the import fails) is left to the bare
// call's rules; else one at the top level of a file that those files import
// (they pass it on), though for a built-in name none. An import from outside
// the repository gives nothing.
Decision import_alias_step(const CallTables& tables, const model::CalledName& callee, Caller& caller) {
    if (!callee.bare) return std::nullopt;
    const std::vector<ImportAlias>& aliases = caller.file.aliases;
    const auto first = std::lower_bound(aliases.begin(), aliases.end(), callee.name,
                                        [](const ImportAlias& a, std::string_view name) { return a.name < name; });
    auto last = first;
    while (last != aliases.end() && last->name == callee.name) ++last;
    if (first == last) return std::nullopt;
    const IndexSymbol& from = tables.index.symbols[caller.id];
    // Those of a function around the caller (or nested in it) first, then the file's.
    std::vector<const ImportAlias*> in_view;
    for (auto alias = first; alias != last; ++alias) {
        if (alias->scope == kNoFunction) continue;
        const IndexSymbol& body = tables.index.symbols[alias->scope];
        if (holds(body, from) || holds(from, body)) in_view.push_back(&*alias);
    }
    for (auto alias = first; alias != last; ++alias) {
        if (alias->scope == kNoFunction) in_view.push_back(&*alias);
    }
    for (const ImportAlias* alias : in_view) {
        const AliasSource source = alias_source(tables, caller, *alias);
        if (source.number == text::TextIds::kNone) continue;
        const std::uint32_t target = top_level_in(tables, caller, source.number, source.files);
        if (target != kUnresolved) return target;
    }
    // An alias only other functions import leaves the name to the rules of any
    // call, and so does a definition of it beside the import (where the
    // import fails, as a module from outside the repository may).
    if (in_view.empty() || defined_in_own_file(tables, callee.name, caller)) return std::nullopt;
    if (callee.builtin) return kUnresolved;
    std::vector<std::uint32_t> passing;  // the files the import's files import
    for (const ImportAlias* alias : in_view) {
        const AliasSource source = alias_source(tables, caller, *alias);
        if (source.number == text::TextIds::kNone) continue;
        files_imported_by(tables, source.files, passing);
        const std::uint32_t target = top_level_in(tables, caller, source.number, passing);
        if (target != kUnresolved) return target;
    }
    return kUnresolved;
}

// Whether a bare built-in name called in `language` can only stand for a
// function of no type, in the caller's own file or at the top of a file its
// imports name it from (builtin visibility), with no visibility of members
// and nothing out of the caller's reach among those: then the target is the
// first of those the caller sees (visible_builtin_target).
bool builtins_seen_only_in_view(IndexLanguage language) {
    return language == IndexLanguage::Python || language == IndexLanguage::JavaScript ||
           language == IndexLanguage::TypeScript;
}

// Step "builtin visibility" and pick() for a caller whose language
// builtins_seen_only_in_view: the first candidate of its own file that it
// sees, else the first of a file that imports the name to it, found through
// the name's symbols by what is around them (AnchoredNames) instead of
// trying each. The files importing the name are among those the file's
// imports resolve to (files_importing_name reads only their targets), so
// the first of them by id is the one pick() would take.
std::uint32_t visible_builtin_target(const CallTables& tables, const Caller& caller, std::string_view name,
                                     std::uint32_t number, std::span<const std::uint32_t> candidates) {
    const std::uint32_t own = caller.file.file.id;
    const IndexSymbol& from = tables.index.symbols[caller.id];
    const auto seen = [&](std::uint32_t id) {
        return encloses(tables.scopes.qualifiers(id), tables.scopes.qualifiers(caller.id));
    };
    const std::span<const std::uint32_t> mine = in_file(tables.index, candidates, own);
    std::uint32_t found = tables.enclosed.first_unanchored(number, mine, false, seen);
    if (const std::optional<std::uint32_t> around = tables.enclosed.first_anchored(number, own, from.span, false, mine, seen)) {
        found = std::min(found, *around);
    } else {
        found = kUnresolved;
        for (const std::uint32_t id : mine) {
            const std::uint32_t holder = tables.scopes.container(id);
            if (seen(id) && (holder == kUnresolved || tables.index.symbols[holder].kind == IndexSymbolKind::Module ||
                             holds(tables.index.symbols[holder], from))) {
                found = id;
                break;
            }
        }
    }
    if (found != kUnresolved) return found;
    std::vector<std::uint32_t>& importing = caller.scratch.preferred;
    files_importing_name(tables, caller.file, name, importing);
    for (const std::uint32_t file : importing) {
        if (file == own) continue;
        found = tables.enclosed.first_unanchored(number, in_file(tables.index, candidates, file), false, seen);
        if (found != kUnresolved) return found;
    }
    return kUnresolved;
}

// Step "bare call": a call without a receiver, or on one in a language
// without methods, stands for any symbol of its name; a bare built-in, in
// the languages whose methods are never called bare, only for a function of
// no type, and only where the caller sees it (builtin visibility); a
// built-in on a receiver there for nothing.
Decision bare_call_step(const CallTables& tables, const Call& call) {
    const model::CalledName& callee = call.callee;
    const IndexLanguage language = call.caller.file.file.language;
    if (!callee.bare && receivers_name_members(language)) return std::nullopt;
    if (!callee.bare && callee.builtin) return kUnresolved;
    if (!callee.builtin) return pick(tables, call.caller, call.all, {}, call.number);
    const bool free_only = bare_calls_reach_only_free_functions(language);
    const std::span<const std::uint32_t> candidates =
        free_only ? tables.groups.free(call.number, call.caller.file.family) : call.all;
    if (builtins_seen_only_in_view(language)) {
        return visible_builtin_target(tables, call.caller, callee.name, call.number, candidates);
    }
    std::vector<std::uint32_t>& visible = call.caller.scratch.visible;
    builtin_visibility_step(tables, call.caller, callee.name, call.number, candidates, visible);
    return pick(tables, call.caller, visible, {}, call.number);
}

// Step "class receiver": a Java built-in name called on a class
// (`StringUtils.isEmpty(s)`) stands for that class's own method.
Decision class_receiver_step(const CallTables& tables, const Call& call) {
    if (call.caller.file.file.language != IndexLanguage::Java || call.all.empty()) return std::nullopt;
    for (const std::string& receiver : call.callee.receivers) {
        const std::span<const std::uint32_t> own = tables.groups.members_of(call.callee.name, receiver);
        if (!own.empty()) return pick(tables, call.caller, own, {}, call.number);
    }
    return std::nullopt;
}

// Step "own class": Python's `self.f()` and `cls.f()` in a method stand
// first for the f of the caller's own class, a method of it or a class
// written inside it (`raise self.Custom()`). True when the call is on
// nothing else, and so decided.
bool own_class_step(const CallTables& tables, const Call& call, std::vector<std::uint32_t>& targets) {
    if (!called_on_own_class(call.callee, call.caller.file.file.language)) return false;
    const std::optional<std::uint32_t> own =
        own_class_member(tables.index, call.caller.id, tables.names.group(call.number));
    if (!own) return false;
    targets.push_back(*own);
    return called_only_on_own_class(call.callee);
}

// `members` (of the call's name, ascending) less the functions of the
// objects in the scratch's `hiding` that are out of the caller's scope: the
// name's members outside functions' own objects, with those of the objects
// no receiver hid and those in the caller's scope.
std::span<const std::uint32_t> outside_hidden_objects(const CallTables& tables, const Call& call,
                                                      std::span<const std::uint32_t> members, bool on_functions) {
    CallScratch& scratch = call.caller.scratch;
    const CallGroups::LocalObjectName* name = tables.groups.local_object_name(call.number);
    if (name == nullptr) return members;
    const std::span<const std::uint32_t> outside = on_functions ? name->statics : name->members;
    std::vector<std::uint32_t>& added = scratch.in_sight;
    added.clear();
    const auto add_members = [&](std::span<const std::uint32_t> ids) {
        std::copy_if(ids.begin(), ids.end(), std::back_inserter(added),
                     [&](std::uint32_t id) { return std::binary_search(members.begin(), members.end(), id); });
    };
    for (const ObjectMembers* object : name->objects) {
        if (std::find(scratch.hiding.begin(), scratch.hiding.end(), object) == scratch.hiding.end()) {
            add_members(object->local());
        }
    }
    for (const std::span<const std::uint32_t> in_scope : scratch.in_scope) add_members(in_scope);
    if (added.empty()) return outside;
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    std::vector<std::uint32_t>& left = scratch.objects;
    left.clear();
    std::merge(outside.begin(), outside.end(), added.begin(), added.end(), std::back_inserter(left));
    return left;
}

// Step "member and visibility": any other call on a receiver (not only on
// modules) stands for a member of its name, and in C++, when no member has
// it, for a function that may be a method of a class the parser could not
// read (unread_methods); a built-in on such a receiver for nothing. A
// JavaScript call on nothing but functions the caller sees (`jQuery.each()`)
// reaches no function of a prototype: the function object is no instance;
// nor one on a name another function's own object has (objects_in_sight)
// that object's functions.
std::uint32_t member_step(const CallTables& tables, const Call& call, bool on_value, bool on_functions) {
    if (call.callee.builtin || !on_value) return kUnresolved;
    std::span<const std::uint32_t> members =
        on_functions ? tables.groups.members_outside_prototypes(call.number, call.caller.file.family)
                     : tables.groups.members(call.number, call.caller.file.family);
    if (!call.caller.scratch.hiding.empty()) members = outside_hidden_objects(tables, call, members, on_functions);
    if (members.empty() && call.caller.file.file.language == IndexLanguage::Cpp) {
        return pick(tables, call.caller, unread_methods(call.all, tables.index), {}, call.number);
    }
    return pick(tables, call.caller, members, {}, call.number);
}

// The rules, in the order a call goes through them. Only symbols of the
// caller's language family count.
//   1. qualifier               a callee written with a path
//   2. own class               Python calls on self and cls, beside the others
//   3. module receiver         calls on imported modules, beside the others
//      object receiver         JavaScript calls on a repository's object, beside the others;
//                              first, named property: an object's property that names a function
//   4. import alias            a bare name an import binds to another
//   5. bare call               no receiver, or a language without methods;
//                              a built-in name through builtin visibility
//   6. class receiver          Java built-ins called on a class
//   7. member and visibility   any other receiver
// Each step picks among its candidates the same way (pick): of those the
// test boundary leaves, member visibility shows and the scope steps let the
// caller reach (nested scope, language boundary), the one in the caller's
// own file, else in an imported file, else the lowest id; where member
// visibility hides the one this order takes, only a member of a type the
// caller names and has in view. The target of the step that decides, and
// those of steps 2 and 3, into `targets`.
void resolve_call(const CallTables& tables, const model::CalledName& callee, Caller& caller,
                  std::vector<std::uint32_t>& targets) {
    std::uint32_t target = kUnresolved;
    if (callee.name.find("::") != std::string::npos) {
        target = qualifier_step(tables, callee, caller);
    } else if (const std::uint32_t number = tables.names.find(callee.name); number != text::TextIds::kNone) {
        const Call call{callee, caller, number, tables.groups.all(number, caller.file.family)};
        caller.scratch.hiding.clear();
        caller.scratch.in_scope.clear();
        if (own_class_step(tables, call, targets)) return;
        bool on_functions = false;
        const bool on_value = module_receiver_step(tables, call, targets) &&
                              object_receiver_step(tables, call, targets, on_functions);
        Decision decided = import_alias_step(tables, callee, caller);
        if (!decided) decided = bare_call_step(tables, call);
        if (!decided) decided = class_receiver_step(tables, call);
        target = decided ? *decided : member_step(tables, call, on_value, on_functions);
    } else {
        // No symbol has the name the file imports it under, nor the key of an
        // object that names a function otherwise (`{ log: warn }`).
        target = import_alias_step(tables, callee, caller).value_or(kUnresolved);
        if (call_family(caller.file.file.language) == call_family(IndexLanguage::JavaScript)) {
            for (const std::string& receiver : callee.receivers) {
                add_target(targets, named_property_step(tables, callee, caller, receiver).value_or(kUnresolved));
            }
        }
    }
    add_target(targets, target);
}

}  // namespace

EdgeList file_calls(const CallTables& tables, const IndexFile& file, CallScratch& scratch) {
    EdgeList pairs;
    const FileDerivations& derived = tables.derived[file.id];
    const std::span<const std::vector<std::uint32_t>> import_targets = tables.resolved.targets[file.id];
    const std::vector<std::string_view> go_packages =
        go_import_packages(file, tables.index, tables.derived, import_targets);
    CallerFile caller_file{file, import_targets, call_family(file.language),
                           module_receivers(file, derived.import_names, go_packages), {},
                           rust_imported_names(file, import_targets), {}, false,
                           import_aliases(tables.index, file, file.imports, derived.import_names), {}, false};
    caller_file.module_files.resize(caller_file.modules.size());
    std::vector<std::uint32_t>& targets = scratch.module_targets;
    scratch.sights.clear();
    for (const SymbolCalls& entry : derived.calls) {
        Caller caller{file.symbols_start + entry.caller, caller_file, scratch};
        for (const model::CalledName& callee : entry.callees) {
            targets.clear();
            resolve_call(tables, callee, caller, targets);
            for (const std::uint32_t to : targets) {
                if (to != caller.id) pairs.emplace_back(caller.id, to);
            }
        }
    }
    return pairs;
}

}  // namespace tarvelline::index
