#include "index/builder/call_rules.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "index/builder/module_receivers.hpp"
#include "text/text_ids.hpp"

// How a call finds the symbol it stands for. resolve_call() holds the rules
// in the order a call goes through them; the tables they read are built in
// call_tables.hpp, qualified_calls.hpp and module_receivers.hpp.
namespace tarvelline::index {
namespace {

// The symbol a callee written with a path stands for (qualified_calls.hpp),
// picked among its candidates of the caller's language family as a plain name is.
std::uint32_t resolve_qualified(std::string_view callee, std::uint32_t caller, std::uint32_t file,
                                const NameResolver& resolver, const QualifiedCallTargets& qualified,
                                const CallGroups& groups, std::vector<std::uint32_t>& candidates,
                                std::vector<std::uint32_t>& preferred) {
    const std::optional<CalleePath> path = callee_path(callee);
    if (!path) return kUnresolved;
    qualified.find(*path, caller, file, candidates, preferred);
    const std::uint8_t family = groups.family_of_symbol(caller);
    std::erase_if(candidates, [&](std::uint32_t id) { return groups.family_of_symbol(id) != family; });
    return candidates.empty() ? kUnresolved : resolver.pick(candidates, file, preferred);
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


// One callee of one caller, while the rules decide it.
struct Call {
    const model::CalledName& callee;
    std::uint32_t caller;
    CallerFile& file;
    std::uint32_t number;  // the name's number in NameGroups
    std::span<const std::uint32_t> all;  // every symbol of the name in the caller's language family
};

// A step's answer: the call's target (kUnresolved for none), or nothing when
// the call goes on to the next step.
using Decision = std::optional<std::uint32_t>;

// The target among `candidates` (ascending, of the caller's family): the
// first in a file of `preferred`, else in the caller's own file, else in a
// file the caller's file imports, else the first of all.
std::uint32_t pick(const CallTables& tables, const Call& call, std::span<const std::uint32_t> candidates,
                   std::span<const std::uint32_t> preferred = {}) {
    return candidates.empty() ? kUnresolved : tables.resolver.pick(candidates, call.file.file.id, preferred);
}

// Step "qualifier": a callee written with a path (qualified_calls.hpp) stands
// for the symbols its path names, those in a file its module path leads to
// first; nothing when there are none.
std::uint32_t qualifier_step(const CallTables& tables, const model::CalledName& callee, std::uint32_t caller,
                             const IndexFile& file, CallScratch& scratch) {
    return resolve_qualified(callee.name, caller, file.id, tables.resolver, tables.qualified, tables.groups,
                             scratch.candidates, scratch.preferred);
}

// Step "module receiver": Python, JavaScript, TypeScript and Go calls on
// modules the file imports reach those modules' functions (into
// `module_targets`); the call goes on for its bare form and its other
// receivers, which the later steps decide. False when no receiver is left
// for the later steps but a module.
bool module_receiver_step(const CallTables& tables, const Call& call, std::vector<std::uint32_t>& module_targets) {
    if (call.file.modules.empty()) return call.callee.on_receiver;
    return resolve_module_receivers(call.callee, call.all, call.file, tables.resolver, tables.index, tables.imports,
                                    module_targets);
}

// Step "bare call": a call without a receiver, or on one in a language
// without methods, stands for any symbol of its name; a bare built-in, in
// the languages whose methods are never called bare, only for a function of
// no type, and a built-in on a receiver there for nothing.
Decision bare_call_step(const CallTables& tables, const Call& call) {
    const model::CalledName& callee = call.callee;
    const IndexLanguage language = call.file.file.language;
    if (!callee.bare && receivers_name_members(language)) return std::nullopt;
    if (!callee.bare && callee.builtin) return kUnresolved;
    const bool free_only = callee.builtin && bare_calls_reach_only_free_functions(language);
    return pick(tables, call, free_only ? tables.groups.free(call.number, call.file.family) : call.all);
}

// Step "class receiver": a Java built-in name called on a class
// (`StringUtils.isEmpty(s)`) stands for that class's own method.
Decision class_receiver_step(const CallTables& tables, const Call& call) {
    if (call.file.file.language != IndexLanguage::Java || call.all.empty()) return std::nullopt;
    for (const std::string& receiver : call.callee.receivers) {
        const std::span<const std::uint32_t> own = tables.groups.members_of(call.callee.name, receiver);
        if (!own.empty()) return pick(tables, call, own);
    }
    return std::nullopt;
}

// Step "member and visibility": any other call on a receiver (not only on
// modules) stands for a member of its name, and in C++, when no member has
// it, for a function that may be a method of a class the parser could not
// read (unread_methods); a built-in on such a receiver for nothing.
std::uint32_t member_step(const CallTables& tables, const Call& call, bool on_value) {
    if (call.callee.builtin || !on_value) return kUnresolved;
    const std::span<const std::uint32_t> members = tables.groups.members(call.number, call.file.family);
    if (members.empty() && call.file.file.language == IndexLanguage::Cpp) {
        return pick(tables, call, unread_methods(call.all, tables.index));
    }
    return pick(tables, call, members);
}

// The rules, in the order a call goes through them. Only symbols of the
// caller's language family count, and every step picks among its
// candidates the same way (pick: same file, imported files, lowest id).
//   1. qualifier               a callee written with a path
//   2. module receiver         calls on imported modules, beside the others
//   3. bare call               no receiver, or a language without methods
//   4. class receiver          Java built-ins called on a class
//   5. member and visibility   any other receiver
// The target of the step that decides, and those of step 2, into `targets`.
void resolve_call(const CallTables& tables, const model::CalledName& callee, std::uint32_t caller,
                  CallerFile& file, CallScratch& scratch, std::vector<std::uint32_t>& targets) {
    std::uint32_t target = kUnresolved;
    if (callee.name.find("::") != std::string::npos) {
        target = qualifier_step(tables, callee, caller, file.file, scratch);
    } else if (const std::uint32_t number = tables.names.find(callee.name); number != text::TextIds::kNone) {
        const Call call{callee, caller, file, number, tables.groups.all(number, file.family)};
        const bool on_value = module_receiver_step(tables, call, targets);
        Decision decided = bare_call_step(tables, call);
        if (!decided) decided = class_receiver_step(tables, call);
        target = decided ? *decided : member_step(tables, call, on_value);
    }
    if (target != kUnresolved && std::find(targets.begin(), targets.end(), target) == targets.end()) {
        targets.push_back(target);
    }
}

}  // namespace

EdgeList file_calls(const CallTables& tables, const IndexFile& file, CallScratch& scratch) {
    EdgeList pairs;
    const FileDerivations& derived = tables.derived[file.id];
    const std::span<const std::vector<std::uint32_t>> import_targets = tables.resolved.targets[file.id];
    const std::vector<std::string_view> go_packages =
        go_import_packages(file, tables.index, tables.derived, import_targets);
    CallerFile caller_file{file, import_targets, call_family(file.language),
                           module_receivers(file, derived.import_names, go_packages), {}};
    caller_file.module_files.resize(caller_file.modules.size());
    std::vector<std::uint32_t>& targets = scratch.module_targets;
    for (const SymbolCalls& entry : derived.calls) {
        const std::uint32_t caller = file.symbols_start + entry.caller;
        for (const model::CalledName& callee : entry.callees) {
            targets.clear();
            resolve_call(tables, callee, caller, caller_file, scratch, targets);
            for (const std::uint32_t to : targets) {
                if (to != caller) pairs.emplace_back(caller, to);
            }
        }
    }
    return pairs;
}

}  // namespace tarvelline::index
