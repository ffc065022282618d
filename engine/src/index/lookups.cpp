/*
 * Builds and reads the lookups of a SymbolIndex. The path-to-file-id and name-to-symbol-ids maps
 * are rebuilt from the files and symbols vectors, and the accessors turn stored ids into pointers
 * or spans, returning empty or nullptr instead of indexing out of range.
 */
#include "index/lookups.hpp"

namespace tarvelline::index {

void rebuild_file_lookup(SymbolIndex& index) {
    index.file_ids_by_path.clear();
    index.file_ids_by_path.reserve(index.files.size());
    // Going through insert_file_path makes a repeated path overwrite, so the later file wins:
    // paths "a", "b", "a" with ids 0, 1, 2 map "a" to 2.
    for (const IndexFile& file : index.files) insert_file_path(index.file_ids_by_path, file.path, file.id);
}

void rebuild_lookups(SymbolIndex& index) {
    rebuild_file_lookup(index);
    index.symbol_ids_by_name.clear();
    for (const IndexSymbol& symbol : index.symbols) {
        // Each name's list receives ids in the order of the symbols vector, one push per symbol.
        auto it = index.symbol_ids_by_name.find(symbol.name);
        if (it == index.symbol_ids_by_name.end()) it = index.symbol_ids_by_name.try_emplace(symbol.name).first;
        it->second.push_back(symbol.id);
    }
}

void insert_file_path(FileIdsByPath& map, std::string_view path, std::uint32_t id) {
    const auto it = map.find(path);
    if (it != map.end()) {
        it->second = id;
    } else {
        // The lookup takes the view directly, and an owned std::string key is made only for a path
        // not yet present.
        map.emplace(std::string(path), id);
    }
}

std::vector<const IndexSymbol*> symbols_by_name(const SymbolIndex& index, std::string_view name) {
    std::vector<const IndexSymbol*> out;
    const auto it = index.symbol_ids_by_name.find(name);
    if (it == index.symbol_ids_by_name.end()) return out;
    out.reserve(it->second.size());
    for (const std::uint32_t id : it->second) {
        // Ids not below the symbol count are dropped, so a damaged name list yields fewer pointers
        // rather than reads past the vector.
        if (id < index.symbols.size()) out.push_back(&index.symbols[id]);
    }
    return out;
}

std::vector<std::uint32_t> edge_targets(const EdgeList& edges, std::uint32_t id) {
    std::vector<std::uint32_t> out;
    for (const Edge& edge : edges) {
        // Linear in the whole list for every call: a 10,000-edge list is fully scanned even when
        // `id` has one target.
        if (edge.first == id) out.push_back(edge.second);
    }
    return out;
}

std::span<const IndexSymbol> symbols_of_file(const SymbolIndex& index, std::uint32_t file_id) {
    if (file_id >= index.files.size()) return {};
    const IndexFile& file = index.files[file_id];
    // This keeps subspan's precondition. Start 5 with end 3 would give a negative length, and an
    // end past the symbol count would run off the vector; both give an empty span instead.
    if (file.symbols_start > file.symbols_end || file.symbols_end > index.symbols.size()) return {};
    return std::span<const IndexSymbol>(index.symbols).subspan(file.symbols_start, file.symbols_end - file.symbols_start);
}

const IndexFile* file_by_id(const SymbolIndex& index, std::uint32_t id) {
    return id < index.files.size() ? &index.files[id] : nullptr;
}

const IndexSymbol* symbol_by_id(const SymbolIndex& index, std::uint32_t id) {
    return id < index.symbols.size() ? &index.symbols[id] : nullptr;
}

std::optional<std::uint32_t> file_id_by_path(const SymbolIndex& index, std::string_view path) {
    const auto it = index.file_ids_by_path.find(path);
    if (it == index.file_ids_by_path.end()) return std::nullopt;
    return it->second;
}

}  // namespace tarvelline::index
