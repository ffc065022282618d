#pragma once
#include <string_view>
#include <vector>

#include "embedding/chunk.hpp"
#include "embedding/embed_chunker.hpp"
#include "embedding/embed_error.hpp"

namespace tarvelline::embedding {

// Every embedding chunk of the repository at `repo_path`, in their fixed
// order: by file, start line, end line, symbol, then id. The same repository
// and settings give the same list on every run and with any number of threads.
//
// The walk visits hidden entries (.git too), honours .gitignore, .ignore,
// info/exclude and git's global excludes (also those above the root, git's
// only inside a work tree) and enters no linked directory. A file is kept
// when it passes the patterns, the test rule and has a language extension
// (file_selection.hpp); kept files are chunked in parallel on the pool.
//
// Failures (nothing is returned with them):
//   repo_path cannot be resolved      Io{repo_path, system error}
//   it is not a directory             NotADirectory{repo_path}
//   a glob does not compile           InvalidGlobPattern (includes first)
//   the walker reports an error       Io{canonical root, walker's message}
//   no file kept, or no chunk left    NoChunksFound{"default", "default"}
//   more than limits.max_files kept   TooManyFiles{n, max}
//   a file leads out of the root, or its chunks would take the run above
//   limits.max_chunks                 MultipleFailures, one line per such file
// Files that fail with Io, FileTooLarge or LineTooLong are left out silently.
EmbedResult<std::vector<EmbedChunk>> embed_repository(const EmbedChunker& chunker, std::string_view repo_path);

// Fills the called_by list of every chunk: the names of the chunks whose calls
// name its fqn (the empty text when it has none) or its symbol, each caller
// named by its fqn when it has one and else by its symbol; ascending bytewise,
// no repeats.
void fill_called_by(std::vector<EmbedChunk>& chunks);

// Sorts into the final order (file, lines, symbol, id; ties keep their
// order), on the worker pool for long lists.
void sort_chunks(std::vector<EmbedChunk>& chunks);

// Orders paths component by component, each compared bytewise, a path whose
// components are a prefix of the other's first.
bool path_component_less(std::string_view a, std::string_view b);

}  // namespace tarvelline::embedding
