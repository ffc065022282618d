/*
 * Decides which private functions and methods a call from a given file may reach. The constructor
 * walks Rust files with a crate target and Java, Kotlin and C# files once, giving each private
 * function a scope (its crate, its file, or the C# partial type it sits in directly) and flagging
 * every symbol whose name a narrowed symbol shares. shows tests one symbol against a caller's
 * file, and visible filters a candidate list only when its first candidate carries that flag. The
 * free functions recognise Python calls on self or cls and find the member of the caller's own
 * class such a call names.
 */
#include "index/builder/member_visibility.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "index/builder/parse_files.hpp"

namespace tarvelline::index {
namespace {

// A Rust file whose rust_targets entry holds this has no crate, and its functions stay open.
constexpr std::uint32_t kNoCrate = UINT32_MAX;
constexpr std::uint32_t kNoType = UINT32_MAX;

bool is_function(const IndexSymbol& symbol) {
    return symbol.kind == IndexSymbolKind::Function || symbol.kind == IndexSymbolKind::Method;
}

bool names_own_class(std::string_view receiver) { return receiver == "self" || receiver == "cls"; }

}  // namespace

MemberVisibility::MemberVisibility(const SymbolIndex& index, std::span<const FileDerivations> derived,
                                   std::span<const std::uint32_t> rust_targets)
    : index_(index), rust_targets_(rust_targets), scopes_(index.symbols.size(), Scope::Open) {
    std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> narrowed;
    // Numbers each distinct partial type full name, so every file declaring a part of the same
    // type records the same number.
    std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash, std::equal_to<>> type_numbers;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> own_types;  // (symbol, number) of one file's partial types
    std::vector<std::uint32_t> open_types;
    for (const IndexFile& file : index.files) {
        const bool rust = file.language == IndexLanguage::Rust && file.id < rust_targets.size() &&
                          rust_targets[file.id] != kNoCrate;
        const bool by_file = file.language == IndexLanguage::Java || file.language == IndexLanguage::Kotlin ||
                             file.language == IndexLanguage::CSharp;
        if (!rust && !by_file) continue;
        const std::span<const std::uint32_t> opened =
            file.id < derived.size() ? std::span<const std::uint32_t>(derived[file.id].trait_opened)
                                     : std::span<const std::uint32_t>();
        own_types.clear();
        if (file.language == IndexLanguage::CSharp && file.id < derived.size()) {
            for (const PartialType& type : derived[file.id].partial_types) {
                // A name seen first takes the next number: the first two distinct names get 0 and
                // 1, and a later file declaring the first name again reuses 0.
                const auto number =
                    type_numbers.try_emplace(type.name, static_cast<std::uint32_t>(type_numbers.size())).first->second;
                own_types.emplace_back(file.symbols_start + type.symbol, number);
                file_types_.emplace_back(file.id, number);
            }
            std::sort(own_types.begin(), own_types.end());
        }
        open_types.clear();
        for (std::uint32_t id = file.symbols_start; id < file.symbols_end && id < index.symbols.size(); ++id) {
            const IndexSymbol& symbol = index.symbols[id];
            // The types whose lines hold this symbol's start, innermost last (symbols come in text order).
            while (!open_types.empty() && index.symbols[open_types.back()].span.end_line < symbol.span.start_line) {
                open_types.pop_back();
            }
            // Taken before this symbol is pushed, so a type is never its own innermost type.
            const std::uint32_t innermost = open_types.empty() ? kNoType : open_types.back();
            // Every container kind is pushed, not only partial types, so a struct nested in a
            // partial type stands between its methods and the outer type.
            if (!own_types.empty() && is_container_kind(symbol.kind)) open_types.push_back(id);
            if (!is_function(symbol) || symbol.visibility != Visibility::Private) continue;
            // A Rust private function a trait opens stays open; trait_opened holds ascending
            // file-local positions, as binary_search needs.
            if (rust && std::binary_search(opened.begin(), opened.end(), id - file.symbols_start)) continue;
            scopes_[id] = rust ? Scope::Crate : Scope::File;
            narrowed.insert(symbol.name);
            // A method written directly in a partial type (not in a struct or
            // interface inside it, which its parent does not tell) is private
            // to the type, whose parts the files declaring them share.
            if (!symbol.parent || *symbol.parent != innermost) continue;
            // Searching for (innermost, 0) lands on that id's entry, since 0 is the smallest
            // number a pair can carry.
            const auto type = std::lower_bound(own_types.begin(), own_types.end(), std::pair(innermost, 0u));
            if (type == own_types.end() || type->first != innermost) continue;
            scopes_[id] = Scope::PartialType;
            member_types_.emplace_back(id, type->second);
        }
    }
    // Sorted and freed of duplicates so shows can binary-search (caller file, type number) pairs.
    std::sort(file_types_.begin(), file_types_.end());
    file_types_.erase(std::unique(file_types_.begin(), file_types_.end()), file_types_.end());
    // With nothing narrowed, name_narrowed_ stays empty, which visible reads as no filtering at
    // all.
    if (narrowed.empty()) return;
    name_narrowed_.resize(index.symbols.size());
    // The flag goes by name, so visible can decide from the first candidate of a list that shares
    // one name.
    for (const IndexSymbol& symbol : index.symbols) name_narrowed_[symbol.id] = narrowed.contains(symbol.name);
}

bool MemberVisibility::shows(std::uint32_t symbol, std::uint32_t caller_file) const {
    const std::uint32_t file = index_.symbols[symbol].file_id;
    switch (scopes_[symbol]) {
        case Scope::Open: return true;
        case Scope::File: return file == caller_file;
        case Scope::PartialType: {
            if (file == caller_file) return true;
            // member_types_ was filled as ids ascend, so this finds the symbol's entry; the caller
            // sees it when its file declares a part of the same type.
            const auto member = std::lower_bound(member_types_.begin(), member_types_.end(), std::pair(symbol, 0u));
            return std::binary_search(file_types_.begin(), file_types_.end(), std::pair(caller_file, member->second));
        }
        case Scope::Crate:
            // Both files must share one crate target; a caller file outside rust_targets_ sees
            // nothing crate-scoped.
            return caller_file < rust_targets_.size() && rust_targets_[caller_file] == rust_targets_[file];
    }
    return true;
}

std::span<const std::uint32_t> MemberVisibility::visible(std::span<const std::uint32_t> candidates,
                                                         std::uint32_t caller_file,
                                                         std::vector<std::uint32_t>& kept) const {
    if (candidates.empty() || name_narrowed_.empty() || !name_narrowed_[candidates.front()]) return candidates;
    const auto shown = [&](std::uint32_t id) { return shows(id, caller_file); };
    // When every candidate is shown, the input is returned as it is and `kept` is left untouched.
    if (std::all_of(candidates.begin(), candidates.end(), shown)) return candidates;
    kept.clear();
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), shown);
    // The result views `kept`, so it lasts only until the caller reuses that vector.
    return kept;
}

bool called_on_own_class(const model::CalledName& callee, IndexLanguage language) {
    return language == IndexLanguage::Python &&
           std::any_of(callee.receivers.begin(), callee.receivers.end(), names_own_class);
}

bool called_only_on_own_class(const model::CalledName& callee) {
    return !callee.bare && !callee.on_other_receiver &&
           std::all_of(callee.receivers.begin(), callee.receivers.end(), names_own_class);
}

std::optional<std::uint32_t> own_class_member(const SymbolIndex& index, std::uint32_t caller,
                                              std::span<const std::uint32_t> named) {
    const IndexSymbol& method = index.symbols[caller];
    if (method.kind != IndexSymbolKind::Method || !method.parent || *method.parent >= index.symbols.size()) {
        return std::nullopt;
    }
    const IndexSymbol& owner = index.symbols[*method.parent];
    const IndexFile& file = index.files[owner.file_id];
    // Ids ascend with their files: the file's own symbols are one run of the name's.
    const auto first = std::lower_bound(named.begin(), named.end(), file.symbols_start);
    const auto last = std::lower_bound(first, named.end(), file.symbols_end);
    for (const std::uint32_t id : std::span<const std::uint32_t>(first, last)) {
        const IndexSymbol& symbol = index.symbols[id];
        // The first match in id order wins: a method under the same owner, or a class other than
        // the owner lying within the owner's lines.
        if (symbol.kind == IndexSymbolKind::Method && symbol.parent == owner.id) return id;
        if (symbol.kind == IndexSymbolKind::Class && id != owner.id &&
            owner.span.start_line <= symbol.span.start_line && symbol.span.end_line <= owner.span.end_line) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace tarvelline::index
