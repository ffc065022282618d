#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "embedding/chunk.hpp"
#include "embedding/embed_chunker.hpp"
#include "embedding/embed_error.hpp"
#include "model/symbol.hpp"

namespace tarvelline::security {
class MaskedText;
}

namespace tarvelline::embedding {

// One source file cut into embedding chunks: for each symbol in position
// order its whole-symbol chunk (with `context_lines` lines around it; a line
// longer than 2,000 bytes keeps only the symbol's bytes on it, their first
// and last 500 when they are longer than 1,000, and a 500-byte margin, see
// text/line_excerpt.hpp) or, when that text has more than `max_tokens`
// tokens, its kept parts; then the top-level chunk of the lines no symbol
// covers. `path` is the file as the walk found it below the canonical `root`.
// Reads that one file, writes nothing.
//
// Failures, checked in this order:
//   the path cannot be resolved             Io{path, system error}
//   it resolves outside `root`              PathTraversal{canonical path, root}
//   opening it or reading its status fails  Io{path, system error}
//   size above limits.max_file_size         FileTooLarge{path, size, limit}, before any byte is read
//   reading fails, or the text is not UTF-8 Io{path, ...}
//   a line above limits.max_line_length     LineTooLong{path, bytes, limit}, before any parsing
// The containment test comes first so that a file reached through a link out
// of the repository is never opened. Safe to call from many threads at once.
EmbedResult<std::vector<EmbedChunk>> chunk_file_for_embedding(const EmbedChunker& chunker, std::string_view path,
                                                              std::string_view root);

// What the chunker knows of one file once it has been read and checked.
struct FileChunkInput {
    std::string file;       // chunk file name: relative, '/'-separated, valid UTF-8
    std::string language;   // display name, or "unknown"
    bool path_is_test = false;  // the full path, lower-cased, names test code
};

// The chunks of an already-read `text` with its `symbols` (sorted here).
// Split out of chunk_file_for_embedding so that its cutting can be checked
// on any symbols, including ones the extractor would not produce.
//
// With the chunker's security scanner, every text a chunk holds (content,
// symbol, docstring, signature, calls, parent, and the id, token count and
// tags derived from them) shows the text's secrets masked as redact_content
// masks them, while boundaries, splits and what is kept are decided on the
// text as given: a secret changes no chunk's lines and costs none.
std::vector<EmbedChunk> chunk_source_text(const EmbedChunker& chunker, const FileChunkInput& input,
                                          std::string_view text, std::vector<model::Symbol> symbols);

// Lines of a text: cut at "\n", a "\r" right before it dropped, no empty line
// after a final "\n". Views into `text`.
std::vector<std::string_view> split_chunk_lines(std::string_view text);

// Stable sort by start_line, end_line, then name (bytewise).
void sort_symbols_by_position(std::vector<model::Symbol>& symbols);

// The chunk of the lines no symbol covers (context lines are not covered),
// trimmed of white space at both ends; nothing when that is empty or has
// fewer than min_tokens tokens. With `mask` (of the text `lines` view), the
// chunk shows those lines masked.
std::optional<EmbedChunk> make_top_level_chunk(const EmbedChunker& chunker, const std::vector<std::string_view>& lines,
                                               const std::vector<model::Symbol>& symbols, const std::string& file,
                                               const std::string& language,
                                               const security::MaskedText* mask = nullptr);

// "src/util/io.py" -> "src::util::io": one known source extension removed,
// every '/' and '\' made "::".
std::string module_path_of(std::string_view file);

// The qualified name of a symbol of `file`: module path, parent, name joined with "::".
std::string qualified_name(std::string_view file, const model::Symbol& symbol);

// Whether a symbol name looks like a test: "test_" prefix, "_test" suffix or
// "_test_" inside, after lower-casing.
bool is_test_symbol_name(std::string_view name);

// Whether a path names test code: lower-cased, it contains "test", "spec" or "__tests__".
bool is_test_path(std::string_view path);

}  // namespace tarvelline::embedding
