#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "index/types.hpp"
#include "parser/symbol.hpp"
#include "scanner/walker.hpp"

namespace tarvelline::index {

// What the per-file job learns of one source file.
struct IndexedFileData {
    std::string path;  // below the root, invalid UTF-8 replaced by U+FFFD
    IndexLanguage language = IndexLanguage::Unknown;
    ContentHash content_hash{};  // BLAKE3 of the text
    std::uint32_t lines = 0;   // newlines, plus one for a last line without one
    std::uint32_t tokens = 0;  // bytes / 4
    std::vector<Import> imports;
    std::vector<parser::Symbol> symbols;  // empty when the language has no grammar or the parse failed
};

// Reads and analyses each walked file (walked from the canonical root, so
// that the reads cannot leave it) on the worker pool, with the index
// build's own per-thread symbol parser. The results keep the input order; a
// file that cannot be read or is not valid UTF-8 is missing from them.
std::vector<IndexedFileData> parse_index_files(const std::vector<scanner::WalkedFile>& files);

}  // namespace tarvelline::index
