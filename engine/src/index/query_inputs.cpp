#include "index/query_inputs.hpp"

#include <pthread.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "index/storage.hpp"
#include "system/fork_guard.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::index {
namespace {

std::int64_t realtime_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A load that began at `started` may keep what it read from a file with
// `stamp` when a later write in place cannot leave the stamp as it is.
bool settled(const StoredFileStamp& stamp, std::int64_t started) {
    const bool whole_seconds = stamp.ctime_ns % 1'000'000'000 == 0;
    return stamp.regular && stamp.ctime_ns < started - (whole_seconds ? kSettledAfterWholeSecondsNs : kSettledAfterNs);
}

// The file still shows the stamp it had when it was opened.
bool unchanged_since_opened(const OpenedStoredFile& file) {
    const std::optional<StoredFileStamp> now = stamp_of_open_file(file.fd.get());
    return now && *now == file.stamp;
}

// Every part that `need` asks for is in `have`.
bool covers(const DepGraphParts& have, const DepGraphParts& need) {
    return (have.file_edges || !need.file_edges) && (have.symbol_references || !need.symbol_references) &&
           (have.symbol_referenced_by || !need.symbol_referenced_by) && (have.symbol_calls || !need.symbol_calls) &&
           (have.symbol_called_by || !need.symbol_called_by) && (have.pageranks || !need.pageranks);
}

DepGraphParts both(const DepGraphParts& a, const DepGraphParts& b) {
    return {.file_edges = a.file_edges || b.file_edges,
            .symbol_references = a.symbol_references || b.symbol_references,
            .symbol_referenced_by = a.symbol_referenced_by || b.symbol_referenced_by,
            .symbol_calls = a.symbol_calls || b.symbol_calls,
            .symbol_called_by = a.symbol_called_by || b.symbol_called_by,
            .pageranks = a.pageranks || b.pageranks};
}

void release_all_in_background(std::vector<LoadedIndex>&& released) {
    if (released.empty()) return;
    system::enqueue([held = std::move(released)] {});
}

// The kept indexes, the most recently used first.
class LoadedIndexCache {
public:
    // What is kept of files with these stamps: the index, and the graph beside
    // it whatever its parts (the graph only when asked for). The index's entry
    // becomes the most recently used.
    LoadedIndex find(const StoredFileStamp& index, const StoredFileStamp* graph) {
        const std::lock_guard hold(mutex_);
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.loaded.symbols->stamp() == index; });
        if (it == entries_.end()) return {};
        std::rotate(entries_.begin(), it, it + 1);
        LoadedIndex found{entries_.front().loaded.symbols, nullptr};
        const auto& kept_graph = entries_.front().loaded.graph;
        if (graph && kept_graph && kept_graph->stamp() == *graph) found.graph = kept_graph;
        return found;
    }

    // Keeps `loaded` (its graph may be null) as the most recent entry, in
    // place of the entry of the same index or of the same state directory,
    // and of any entry for an earlier content of the same inode.
    void keep(const std::string& state_dir, const LoadedIndex& loaded) {
        std::vector<LoadedIndex> released;
        {
            const std::lock_guard hold(mutex_);
            const StoredFileStamp& stamp = loaded.symbols->stamp();
            std::shared_ptr<const LoadedDepGraph> graph = loaded.graph;
            for (auto it = entries_.begin(); it != entries_.end();) {
                const StoredFileStamp& other = it->loaded.symbols->stamp();
                const bool same_index = other == stamp;
                if (same_index && !graph) graph = it->loaded.graph;
                if (same_index || it->state_dir == state_dir ||
                    (other.device == stamp.device && other.inode == stamp.inode)) {
                    released.push_back(std::move(it->loaded));
                    it = entries_.erase(it);
                } else {
                    ++it;
                }
            }
            entries_.insert(entries_.begin(), Entry{state_dir, LoadedIndex{loaded.symbols, std::move(graph)}});
            while (entries_.size() > kCachedIndexLimit) {
                released.push_back(std::move(entries_.back().loaded));
                entries_.pop_back();
            }
        }
        release_all_in_background(std::move(released));
    }

    // Drops the entry kept for `state_dir`, whose files are no longer those
    // at that path (rebuilt, or removed): a removed file stays held open, its
    // space not given back, for as long as its entry is kept.
    void forget(const std::string& state_dir) {
        std::vector<LoadedIndex> released;
        {
            const std::lock_guard hold(mutex_);
            const auto it = std::find_if(entries_.begin(), entries_.end(),
                                         [&](const Entry& e) { return e.state_dir == state_dir; });
            if (it == entries_.end()) return;
            released.push_back(std::move(it->loaded));
            entries_.erase(it);
        }
        release_all_in_background(std::move(released));
    }

    std::size_t size() {
        const std::lock_guard hold(mutex_);
        return entries_.size();
    }

    // Around a fork only (cache()).
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    struct Entry {
        std::string state_dir;
        LoadedIndex loaded;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Set once, before the fork hooks below that use it are added.
LoadedIndexCache* the_cache = nullptr;

LoadedIndexCache& cache() {
    static system::ProcessValue<LoadedIndexCache*> instance;
    return *instance.get([] {
        the_cache = new LoadedIndexCache();  // never destroyed: threads may outlive exit
        // A fork waits until no thread holds the cache's lock: the child has
        // only the forking thread, and a lock held by any other would never
        // be let go there. What the child inherits stays valid (its files are
        // open in the child too).
        system::add_fork_hooks({[] { the_cache->lock(); }, [] { the_cache->unlock(); }, [] { the_cache->unlock(); }});
        return the_cache;
    });
}

}  // namespace

QueryLoad load_query_inputs(const std::string& state_dir, std::optional<DepGraphParts> graph_parts) {
    QueryLoad out;
    // Both files from one build: a build publishing meanwhile waits, and so do we.
    StateLock lock;
    if (graph_parts) lock = lock_state_for_reading(state_dir);
    const std::int64_t started = realtime_ns();

    auto index_file = open_stored_file(state_dir, kIndexFileName);
    if (!index_file) {
        cache().forget(state_dir);
        out.error = QueryLoadError{QueryLoadError::File::Index, index_file.error()};
        return out;
    }
    std::optional<IndexStoreResult<OpenedStoredFile>> graph_file;
    if (graph_parts) graph_file.emplace(open_stored_file(state_dir, kGraphFileName));
    const bool graph_opened = graph_file && *graph_file;

    LoadedIndex loaded = cache().find(index_file.value().stamp, graph_opened ? &graph_file->value().stamp : nullptr);
    const bool index_was_kept = loaded.symbols != nullptr;
    if (!index_was_kept) cache().forget(state_dir);
    // A kept graph short of a part is read again with its parts and ours.
    DepGraphParts parts = graph_parts.value_or(DepGraphParts{});
    if (loaded.graph && !covers(loaded.graph->parts(), parts)) {
        parts = both(loaded.graph->parts(), parts);
        loaded.graph = nullptr;
    }
    const bool graph_was_kept = loaded.graph != nullptr;

    // What the cache did not hold is decoded: the graph on the pool, the index here.
    std::optional<IndexStoreResult<DepGraph>> graph;
    system::TaskGroup group;
    if (graph_opened && !graph_was_kept) {
        group.run([&] { graph.emplace(read_dep_graph(graph_file->value(), parts)); });
    }
    std::optional<IndexStoreResult<SymbolIndex>> index;
    if (!index_was_kept) {
        index.emplace(read_symbol_index(index_file.value(), {.rebuild_lookups = false, .keep_docstrings = false}));
    }
    group.wait();
    lock = StateLock();

    if (index && !*index) {
        out.error = QueryLoadError{QueryLoadError::File::Index, index->error()};
        return out;
    }
    if (graph_file && !*graph_file) {
        out.error = QueryLoadError{QueryLoadError::File::Graph, graph_file->error()};
        return out;
    }
    if (graph && !*graph) {
        out.error = QueryLoadError{QueryLoadError::File::Graph, graph->error()};
        return out;
    }

    // What was decoded is kept when its file had settled and did not change
    // while it was read; the cache pairs a graph kept alone with its index.
    LoadedIndex kept{loaded.symbols, nullptr};
    bool keep = false;
    if (index) {
        OpenedStoredFile& file = index_file.value();
        keep = settled(file.stamp, started) && unchanged_since_opened(file);
        loaded.symbols = std::make_shared<const LoadedSymbolIndex>(std::move(*index).value(), std::move(file));
        if (keep) {
            kept.symbols = loaded.symbols;
            // Names are found by a scan until the table is ready: this load
            // does not wait for it, the next queries use it.
            system::enqueue([symbols = kept.symbols] { symbols->build_name_table(); });
        }
    }
    if (graph) {
        OpenedStoredFile& file = graph_file->value();
        const bool keep_graph = settled(file.stamp, started) && unchanged_since_opened(file);
        loaded.graph = std::make_shared<const LoadedDepGraph>(std::move(*graph).value(), parts, std::move(file),
                                                              loaded.index().symbols.size());
        if (keep_graph && (keep || index_was_kept)) {
            kept.graph = loaded.graph;
            keep = true;
        }
    }
    if (keep) cache().keep(state_dir, kept);
    out.inputs = std::move(loaded);
    return out;
}

void release_in_background(LoadedIndex&& inputs) {
    // Most often the cache still holds both: dropping a reference here costs
    // less than waking the pool (whose workers then spin a while).
    const auto held_elsewhere = [](const auto& part) { return !part || part.use_count() > 1; };
    if (held_elsewhere(inputs.symbols) && held_elsewhere(inputs.graph)) {
        inputs = LoadedIndex{};
        return;
    }
    system::enqueue([held = std::move(inputs)] {});
}

std::size_t cached_index_count() { return cache().size(); }

}  // namespace tarvelline::index
