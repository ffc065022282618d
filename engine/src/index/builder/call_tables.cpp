#include "index/builder/call_tables.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "index/import_paths.hpp"

namespace tarvelline::index {

NameGroups::NameGroups(const SymbolIndex& index) : names_(index.symbols.size()) {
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

std::vector<bool> member_symbols(const SymbolIndex& index, std::span<const FileDerivations> derived) {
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
    return member;
}

GoTestSymbols::GoTestSymbols(const SymbolIndex& index) : index_(index) {
    std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> names;
    for (const IndexFile& file : index.files) {
        if (file.language != IndexLanguage::Go || !import_paths::is_go_test_file(file.path)) continue;
        if (test_files_.empty()) test_files_.resize(index.files.size());
        test_files_[file.id] = true;
        for (std::uint32_t id = file.symbols_start; id < file.symbols_end && id < index.symbols.size(); ++id) {
            names.insert(index.symbols[id].name);
        }
    }
    if (names.empty()) return;
    test_named_.resize(index.symbols.size());
    for (const IndexSymbol& symbol : index.symbols) test_named_[symbol.id] = names.contains(symbol.name);
}

std::span<const std::uint32_t> GoTestSymbols::outside_tests(std::span<const std::uint32_t> candidates,
                                                            std::uint32_t caller_file,
                                                            std::vector<std::uint32_t>& kept) const {
    if (candidates.empty() || test_named_.empty() || !test_named_[candidates.front()] || test_files_[caller_file]) {
        return candidates;
    }
    const auto in_test = [&](std::uint32_t id) { return test_files_[index_.symbols[id].file_id]; };
    if (std::none_of(candidates.begin(), candidates.end(), in_test)) return candidates;
    kept.clear();
    std::remove_copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), in_test);
    return kept;
}

std::uint8_t call_family(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Cpp: return static_cast<std::uint8_t>(IndexLanguage::C);
        case IndexLanguage::TypeScript: return static_cast<std::uint8_t>(IndexLanguage::JavaScript);
        default: return static_cast<std::uint8_t>(language);
    }
}

CallGroups::CallGroups(const SymbolIndex& index, const NameGroups& names, std::span<const FileDerivations> derived)
    : families_(index.symbols.size()) {
    for (const IndexSymbol& symbol : index.symbols) {
        families_[symbol.id] = call_family(index.files[symbol.file_id].language);
    }
    const std::vector<bool> member = member_symbols(index, derived);
    const auto by_family = [&](std::uint32_t a, std::uint32_t b) {
        return families_[a] != families_[b] ? families_[a] < families_[b] : a < b;
    };
    for (const IndexSymbol& symbol : index.symbols) {
        // Java methods by their class, for built-in names called through a class.
        if (index.files[symbol.file_id].language != IndexLanguage::Java || !member[symbol.id]) continue;
        if (!symbol.parent || *symbol.parent >= index.symbols.size()) continue;
        by_class_[ClassMember{symbol.name, index.symbols[*symbol.parent].name}].push_back(symbol.id);
    }
    // JavaScript functions by the object they belong to, for calls on that object.
    const std::uint8_t javascript = call_family(IndexLanguage::JavaScript);
    std::vector<bool> in_prototype(index.symbols.size(), false);
    std::unordered_map<ClassMember, std::vector<std::uint32_t>, ClassMemberHash> object_ids;
    // Where the object of each function is defined, by symbol id; at the top
    // level of its file (model::ObjectScope{}) for one not listed.
    std::vector<std::pair<std::uint32_t, model::ObjectScope>> object_scopes;
    const auto object_scope = [&](std::uint32_t id) {
        const auto at = std::lower_bound(object_scopes.begin(), object_scopes.end(), id,
                                         [](const auto& entry, std::uint32_t wanted) { return entry.first < wanted; });
        return at != object_scopes.end() && at->first == id ? at->second : model::ObjectScope{};
    };
    for (const IndexFile& file : index.files) {
        if (file.id >= derived.size() || call_family(file.language) != javascript) continue;
        for (const SymbolQualifiers& entry : derived[file.id].qualifiers) {
            const std::uint64_t id = std::uint64_t{file.symbols_start} + entry.symbol;
            if (id >= file.symbols_end || entry.names.empty() || entry.names.front().empty()) continue;
            const IndexSymbol& symbol = index.symbols[static_cast<std::size_t>(id)];
            if (member[symbol.id]) object_ids[ClassMember{symbol.name, entry.names.front()}].push_back(symbol.id);
            in_prototype[symbol.id] = entry.names.front() == "prototype";
        }
        for (const MemberObjectScope& entry : derived[file.id].object_scopes) {
            const std::uint64_t id = std::uint64_t{file.symbols_start} + entry.symbol;
            if (id < file.symbols_end) object_scopes.emplace_back(static_cast<std::uint32_t>(id), entry.scope);
        }
    }
    std::vector<model::ObjectScope> scopes;
    for (auto& [key, ids] : object_ids) {
        std::sort(ids.begin(), ids.end());
        scopes.clear();
        for (const std::uint32_t id : ids) scopes.push_back(object_scope(id));
        const ObjectMembers& object = by_object_.try_emplace(key, index, ids, scopes).first->second;
        objects_.push_back(key.owner);
        if (object.local().empty()) continue;
        const std::uint32_t number = names.find(key.name);
        if (number != text::TextIds::kNone) local_object_names_[number].objects.push_back(&object);
    }
    std::sort(objects_.begin(), objects_.end());
    objects_.erase(std::unique(objects_.begin(), objects_.end()), objects_.end());
    all_offsets_.assign(names.size() + 1, 0);
    member_offsets_.assign(names.size() + 1, 0);
    free_offsets_.assign(names.size() + 1, 0);
    static_offsets_.assign(names.size() + 1, 0);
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
        std::copy_if(members_.begin() + static_cast<std::ptrdiff_t>(member_start), members_.end(),
                     std::back_inserter(statics_), [&](std::uint32_t id) { return !in_prototype[id]; });
        std::sort(free_.begin() + static_cast<std::ptrdiff_t>(free_start), free_.end(), by_family);
        all_offsets_[n + 1] = all_.size();
        member_offsets_[n + 1] = members_.size();
        static_offsets_[n + 1] = statics_.size();
        free_offsets_[n + 1] = free_.size();
    }
    std::vector<std::uint32_t> local;
    for (auto& [number, name] : local_object_names_) {
        local.clear();
        for (const ObjectMembers* object : name.objects) local.insert(local.end(), object->local().begin(), object->local().end());
        std::sort(local.begin(), local.end());
        const auto outside = [&](std::span<const std::uint32_t> run, std::vector<std::uint32_t>& out) {
            std::set_difference(run.begin(), run.end(), local.begin(), local.end(), std::back_inserter(out));
        };
        outside(members(number, javascript), name.members);
        outside(members_outside_prototypes(number, javascript), name.statics);
    }
}

namespace {

// How many open symbols a symbol's holder is looked for among, nearest first.
constexpr std::ptrdiff_t kHolderLook = 64;

bool is_function(IndexSymbolKind kind) { return kind == IndexSymbolKind::Function || kind == IndexSymbolKind::Method; }

// Whether a named function can be written inside another's body in
// `language`. C and C++ nest none: where a function's lines hold another's
// there, the parser stretched it (a macro in a string concatenation carries
// it over the definitions after it), and those are the file's own.
bool nests_functions(IndexLanguage language) { return language != IndexLanguage::C && language != IndexLanguage::Cpp; }

// Whether a function nested in another one declares a name of that body's
// own. A JavaScript or TypeScript function assigned to a name declared
// elsewhere (`callback = function () {}`) or to an object's property
// (`send: function () {}`) is reached through that name or object instead.
bool declares_local_name(const IndexSymbol& symbol, IndexLanguage language) {
    if (language != IndexLanguage::JavaScript && language != IndexLanguage::TypeScript) return true;
    if (!symbol.signature) return false;
    const std::string_view head = *symbol.signature;
    for (const std::string_view keyword : {"function", "async ", "var ", "let ", "const "}) {
        if (head.starts_with(keyword)) return true;
    }
    return false;
}

// The innermost symbol of `file` around each of its symbols (one that begins
// before its first line and ends after its last), or kUnresolved, into `out`: the file's symbols by
// start line, longest first, swept with a stack of the open ones.
void innermost_containers(const SymbolIndex& index, const IndexFile& file, std::vector<std::uint32_t>& out) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t id = file.symbols_start; id < file.symbols_end; ++id) order.push_back(id);
    const auto span_of = [&](std::uint32_t id) -> const LineSpan& { return index.symbols[id].span; };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (span_of(a).start_line != span_of(b).start_line) return span_of(a).start_line < span_of(b).start_line;
        if (span_of(a).end_line != span_of(b).end_line) return span_of(a).end_line > span_of(b).end_line;
        return a < b;
    });
    std::vector<std::uint32_t> open;
    for (const std::uint32_t id : order) {
        const LineSpan& span = span_of(id);
        while (!open.empty() && span_of(open.back()).end_line < span.start_line) open.pop_back();
        // Lines alone tell what holds what: a holder begins on an earlier line
        // and ends on a later one, so definitions that share a line (minified
        // code) hold nothing of each other. The look down the open ones is
        // bounded, so a line of many thousands stays linear.
        const auto deepest = open.size() > kHolderLook ? open.rbegin() + kHolderLook : open.rend();
        for (auto it = open.rbegin(); it != deepest; ++it) {
            const LineSpan& around = span_of(*it);
            if (around.start_line < span.start_line && span.end_line < around.end_line) {
                out[id] = *it;
                break;
            }
        }
        open.push_back(id);
    }
}

}  // namespace

CallScopes::CallScopes(const SymbolIndex& index, std::span<const FileDerivations> derived)
    : container_(index.symbols.size(), kUnresolved),
      nested_in_(index.symbols.size(), kUnresolved),
      in_cpp_scope_(index.symbols.size(), false),
      qualifiers_(index.symbols.size(), nullptr) {
    for (const IndexFile& file : index.files) {
        if (file.id >= derived.size()) continue;
        for (const SymbolQualifiers& entry : derived[file.id].qualifiers) {
            const std::uint64_t id = std::uint64_t{file.symbols_start} + entry.symbol;
            if (id < file.symbols_end && !entry.names.empty()) qualifiers_[static_cast<std::size_t>(id)] = &entry;
        }
    }
    const std::vector<bool> member = member_symbols(index, derived);
    for (const IndexFile& file : index.files) innermost_containers(index, file, container_);
    std::vector<bool> c_linkage(index.symbols.size(), false);
    for (const IndexFile& file : index.files) {
        if (file.id >= derived.size()) continue;
        for (const std::uint32_t symbol : derived[file.id].c_linkage) {
            const std::uint64_t id = std::uint64_t{file.symbols_start} + symbol;
            if (id < file.symbols_end) c_linkage[static_cast<std::size_t>(id)] = true;
        }
    }
    for (const IndexSymbol& symbol : index.symbols) {
        const std::uint32_t around = container_[symbol.id];
        const IndexLanguage language = index.files[symbol.file_id].language;
        if (symbol.kind == IndexSymbolKind::Function && !member[symbol.id] && around != kUnresolved &&
            is_function(index.symbols[around].kind) && nests_functions(language) &&
            declares_local_name(symbol, language)) {
            nested_in_[symbol.id] = around;
        }
        // A function with C linkage is named the same from C whatever namespace it is written in.
        in_cpp_scope_[symbol.id] = language == IndexLanguage::Cpp &&
                                   !c_linkage[symbol.id] &&
                                   (symbol.kind == IndexSymbolKind::Method || symbol.parent.has_value() ||
                                    qualifiers_[symbol.id] != nullptr);
    }
}

}  // namespace tarvelline::index
