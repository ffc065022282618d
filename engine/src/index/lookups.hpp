#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// Empties both lookups of `index`, then maps each file's path to its id (in
// file order, a repeated path keeping the later id) and lists each symbol's id
// under its name (in symbol order, so every list ascends). Called after every
// build and every load.
void rebuild_lookups(SymbolIndex& index);

// The first of the two alone: file_ids_by_path made anew, the name map untouched.
void rebuild_file_lookup(SymbolIndex& index);

// Maps `path` to `id`; an equal path already present gets the new id and keeps
// its key.
void insert_file_path(FileIdsByPath& map, std::string_view path, std::uint32_t id);

// The symbols named exactly `name` (case-sensitive, whole text), in ascending
// id order; an id listed in the lookup that is not below the symbol count is
// skipped. Empty for an unknown name. The pointers are into `index.symbols`.
std::vector<const IndexSymbol*> symbols_by_name(const SymbolIndex& index, std::string_view name);

// The second element of every pair of `edges` whose first element is `id`, in
// list order with duplicates kept. Scans the whole list.
std::vector<std::uint32_t> edge_targets(const EdgeList& edges, std::uint32_t id);

// The symbols of file `file_id`: symbols[symbols_start .. symbols_end). Empty
// when `file_id` is not below the file count, and also when the stored range
// does not fit the symbol list (start above end, or end above the symbol
// count), which only an index made by other means can hold.
std::span<const IndexSymbol> symbols_of_file(const SymbolIndex& index, std::uint32_t file_id);

// The file or symbol whose id is `id`, or nullptr when `id` is not below the
// count. Ids read from a stored index (edges, file_id, parent, resolved_file)
// come from a file that may be damaged or crafted: look them up through these.
const IndexFile* file_by_id(const SymbolIndex& index, std::uint32_t id);
const IndexSymbol* symbol_by_id(const SymbolIndex& index, std::uint32_t id);

// The id of the file stored under exactly `path`, or nothing.
std::optional<std::uint32_t> file_id_by_path(const SymbolIndex& index, std::string_view path);

}  // namespace tarvelline::index
