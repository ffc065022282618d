#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "chunking/chunk_records.hpp"

namespace tarvelline::chunking {

// The top directory of a relative path: the part before its first "/", or the
// whole path when it has none (a root file is its own top directory).
std::string_view top_directory(std::string_view relative_path);

// What a group of files holds: "<top> module" when every path starts with the
// first path's top directory (a plain byte prefix), else "<language> files"
// when all share the first file's language, else "Mixed content"; "Empty" for
// no files.
std::string chunk_focus(std::span<const model::RepoFile* const> files);

// A chunk of whole files, in the order given: each file's path, a view of its
// text (empty when it has none) and its count for `model`. The chunk refers
// to the texts of `files`, which must outlive it. `tokens` is stored as given;
// `total` is left 0.
Chunk make_chunk_from_files(model::TokenModel model, std::uint64_t index,
                            std::span<const model::RepoFile* const> files, std::uint32_t tokens);

}  // namespace tarvelline::chunking
