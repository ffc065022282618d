/*
 * Builds chunks of whole files and labels them. chunk_focus looks at the top directory and
 * language of the first file and checks whether every other file shares them.
 * make_chunk_from_files records each file's path, a borrowed view of its text and its count for
 * the model, so the chunk depends on the repository's file texts staying alive.
 */
#include "chunking/chunk_builders.hpp"

namespace tarvelline::chunking {

std::string_view top_directory(std::string_view relative_path) {
    // find gives npos when there is no '/', and substr(0, npos) then keeps the whole path, so
    // "README.md" is its own top directory.
    return relative_path.substr(0, relative_path.find('/'));
}

std::string chunk_focus(std::span<const model::RepoFile* const> files) {
    if (files.empty()) return "Empty";
    const model::RepoFile& first = *files.front();
    const std::string_view top = top_directory(first.relative_path);
    bool same_top = true;
    // A first file with no language rules out the "<language> files" label from the start.
    bool same_language = first.language.has_value();
    for (const model::RepoFile* f : files.subspan(1)) {
        // The test is a plain prefix, so top "src" also matches "srcgen/x.rs". Likewise "src/a.rs"
        // and "src/b/c.rs" give "src module".
        same_top = same_top && f->relative_path.starts_with(top);
        same_language = same_language && f->language && *f->language == *first.language;
    }
    if (same_top) return std::string(top) + " module";
    if (same_language) return *first.language + " files";
    return "Mixed content";
}

Chunk make_chunk_from_files(model::TokenModel model, std::uint64_t index,
                            std::span<const model::RepoFile* const> files, std::uint32_t tokens) {
    Chunk chunk;
    chunk.index = index;
    chunk.tokens = tokens;
    chunk.focus = chunk_focus(files);
    chunk.files.reserve(files.size());
    for (const model::RepoFile* f : files) {
        // The view points into f->content. A file without content gets an empty view of a literal,
        // so nothing is copied either way.
        chunk.files.push_back(ChunkFile{f->relative_path,
                                        ChunkText::borrowed(f->content ? std::string_view(*f->content) : ""),
                                        model_token_count(*f, model)});
    }
    return chunk;
}

}  // namespace tarvelline::chunking
