#include "index/builder/call_tables.hpp"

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

}  // namespace tarvelline::index
