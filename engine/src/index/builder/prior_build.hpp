#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/builder/file_cache.hpp"
#include "index/builder/parse_files.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// An earlier build that a new one takes unchanged files from: its index as
// loaded from index.bin and the entries of the cache written with it. Only
// texts that both hold can be taken. Read-only once made, so the worker
// threads share it.
class PriorBuild {
public:
    // `index` must outlive this object.
    PriorBuild(const SymbolIndex& index, std::vector<CachedFile> cache);

    // The data of a file whose text has `content_hash` and is of `language`,
    // as a parse of it gives (its path left empty), when the earlier build
    // holds a sound record of such a text: its symbols lie in range and point
    // at their own file, and the digest of the records together with the
    // cached derivations is the one the cache entry holds. Else nothing.
    std::optional<IndexedFileData> reuse(const ContentHash& content_hash, IndexLanguage language) const;

    // The stamp of the cache read with the index, and the state directory
    // whose graph.bin a build with the stamped inputs may take.
    void offer_graph(const GraphStamp& stamp, std::string state_dir);

    // The earlier graph, when it was built from inputs with the digest
    // `inputs` (graph_inputs.hpp): graph.bin, read only then, loads and
    // encodes to the bytes the stamp names. Else nothing: the graph is built
    // again. No lock is needed: whatever graph.bin holds by then is taken
    // only when it is the graph of those inputs.
    std::optional<DepGraph> graph_built_from(const ContentHash& inputs) const;

private:
    struct Key {
        ContentHash content_hash;
        IndexLanguage language;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Source {
        std::uint32_t file = 0;   // in the earlier index
        std::size_t entry = 0;    // in the cache
    };

    const SymbolIndex& index_;
    std::vector<CachedFile> cache_;
    std::unordered_map<Key, Source, KeyHash> sources_;
    GraphStamp graph_stamp_;
    std::string graph_dir_;  // empty: no graph offered
};

}  // namespace tarvelline::index
