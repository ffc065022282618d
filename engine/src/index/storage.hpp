#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "index/record_codec.hpp"
#include "index/store_error.hpp"
#include "index/types.hpp"
#include "system/unique_fd.hpp"

// The state directory `.tarvelline` inside a repository: index.bin (the
// SymbolIndex), graph.bin (the DepGraph), meta.json (the IndexMeta) and a
// .gitignore. Every load here reads afresh (the queries keep what they load in
// query_inputs.hpp, checked against the stamp below). A lock on the state
// directory keeps the files of one build together for readers (below).
//
// A repository may be hostile and may commit its own `.tarvelline` with
// symbolic links in it, so saving never writes through a link: a state
// directory that is itself a link is refused (Io "Too many levels of symbolic
// links (os error 40)"), and every file is written under a unique temporary
// name ending in ".tmp" (which the .gitignore covers) and renamed into place,
// which replaces a planted link instead of following it. Readers follow links
// but open without blocking, so a planted pipe cannot hang them.
namespace tarvelline::index {

inline constexpr std::string_view kStateDirName = ".tarvelline";
inline constexpr std::string_view kIndexFileName = "index.bin";
inline constexpr std::string_view kGraphFileName = "graph.bin";
inline constexpr std::string_view kMetaFileName = "meta.json";
inline constexpr std::string_view kLockFileName = "index.lock";
inline constexpr std::string_view kStateGitignore = "*.tmp\n*.lock\n";

// `base` joined with `name` by one "/" (none added after a final "/"; an
// empty base gives `name`). Paths are not made absolute.
std::string join_path(std::string_view base, std::string_view name);

// The repository path joined with ".tarvelline".
inline std::string state_dir_of(std::string_view repo_path) { return join_path(repo_path, kStateDirName); }

// Creates the state directory and its missing parents (mode 0777 before the
// umask); then, when nothing exists at its .gitignore, writes the 13 bytes
// "*.tmp\n*.lock\n" there. An existing .gitignore (or any entry at that name)
// is left exactly as it is. Failures: Io.
IndexStoreStatus ensure_state_dir(const std::string& state_dir);

// ensure_state_dir, then index.bin / graph.bin written through an 8 KiB buffer
// under a temporary name and renamed into place. Failures: Io (creating,
// the final write or the rename), Serialization "io error: ..." for a write
// that fails while encoding. The earlier file stays untouched on failure.
IndexStoreStatus save_symbol_index(const std::string& state_dir, const SymbolIndex& index);
IndexStoreStatus save_dep_graph(const std::string& state_dir, const DepGraph& graph);

// Any other binary file `name` of the state directory, written by `encode`
// and published as index.bin is, with the same failures.
IndexStoreStatus save_state_file(const std::string& state_dir, std::string_view name,
                                 const std::function<void(codec::Writer&)>& encode);

// Reads the binary file `name` of the state directory with `decode`, through
// a Reader bounded by the file's size, with the errors of load_dep_graph; but
// only a regular file is read: a link there is not followed (Io, ELOOP), and a
// FIFO or device is not opened (Io, EINVAL).
IndexStoreStatus load_state_file(const std::string& state_dir, std::string_view name,
                                 const std::function<void(codec::Reader&)>& decode);

// ensure_state_dir, then meta.json (see meta_json.hpp) published the same way,
// with the permission bits of the regular file it replaces. Failures: Io.
IndexStoreStatus save_index_meta(const std::string& state_dir, const IndexMeta& meta);

// Reads index.bin: NotFound "<state dir>/index.bin" when its metadata cannot
// be read; Io when it cannot be opened; Serialization with the decoder's text
// (see codec/codec_error.hpp) for a damaged file; VersionMismatch (found, 1)
// for a file that decodes but holds another version. Bytes after the last
// symbol are ignored. The lookups are rebuilt. Ids and ranges are not checked:
// readers must bounds-check every id they use.
//
// A query keeps less, since loading is almost all of its time: it finds its
// one name by a scan of the symbols (building both maps costs more), and it
// never shows a docstring. Such a load is checked exactly like a full one.
struct IndexLoadOptions {
    bool rebuild_lookups = true;  // false: the maps are left empty
    bool keep_docstrings = true;  // false: every docstring is checked, then dropped
};
IndexStoreResult<SymbolIndex> load_symbol_index(const std::string& state_dir, IndexLoadOptions options = {});

// Reads graph.bin with the same errors, without a version check. `parts`
// names what is kept (record_codec.hpp); the rest is checked, then dropped.
IndexStoreResult<DepGraph> load_dep_graph(const std::string& state_dir, const DepGraphParts& parts = {});

// What tells one content of a stored file from another without reading it, as
// fstat reports it for the open file. The store publishes by renaming a new
// file into place, so a rewrite is another inode; a file written over in place
// shows a new change time (ctime), which no caller can set back.
struct StoredFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    bool regular = false;  // a regular file (only such a file can hold an index)

    friend bool operator==(const StoredFileStamp&, const StoredFileStamp&) = default;
};

// A file of the state directory opened for reading, with the stamp of the
// open descriptor (never of the path, which a publish may have moved on).
struct OpenedStoredFile {
    system::UniqueFd fd;
    std::uint64_t size = 0;  // 0 for anything but a regular file
    StoredFileStamp stamp;
};

// Opens `name` in the state directory as the loads above do, with their
// errors: NotFound "<state dir>/<name>" when its metadata cannot be read, Io
// when it cannot be opened.
IndexStoreResult<OpenedStoredFile> open_stored_file(const std::string& state_dir, std::string_view name);

// load_symbol_index and load_dep_graph over a file opened by open_stored_file
// and not read yet, with the same outcomes.
IndexStoreResult<SymbolIndex> read_symbol_index(const OpenedStoredFile& file, IndexLoadOptions options = {});
IndexStoreResult<DepGraph> read_dep_graph(const OpenedStoredFile& file, const DepGraphParts& parts = {});

// The stamp of the open file now, or nothing when fstat fails.
std::optional<StoredFileStamp> stamp_of_open_file(int fd);

// Reads meta.json: NotFound when its metadata cannot be read; Io when it
// cannot be read, is larger than 1 MiB or is not UTF-8 ("stream did not
// contain valid UTF-8"); Json for anything parse_index_meta refuses.
IndexStoreResult<IndexMeta> load_index_meta(const std::string& state_dir);

// The size of index.bin plus the size of graph.bin, from their metadata.
// Failures: Io.
IndexStoreResult<std::uint64_t> stored_index_size(const std::string& state_dir);

// A lock on the state directory, released when it goes out of scope.
// build_index publishes index.bin, graph.bin and meta.json under an exclusive
// one; whoever reads more than one of them holds a shared one meanwhile, so a
// reader sees the files of one build, never an old graph beside a new index.
//
// What is locked (flock) is the state directory itself, opened without
// following a link: a repository that commits its own .tarvelline can put
// anything inside it, but not something else in its place. The lock file
// index.lock inside it, which this library's earlier releases lock instead, is
// locked as well, after the directory, whenever it is a regular file of its own
// (no link followed, no FIFO waited on), so that a process of such a release
// and one of this keep out of each other; a builder creates it when missing
// (mode 0666 less the umask; the .gitignore covers it), a reader never. A lock
// that cannot be had leaves the call unlocked rather than failing it: a query
// of a state directory that is a link still answers.
//
// A forked child inherits the lock's descriptors, and with them a share of the
// lock that the child would keep until it exits: a child forked while
// another thread queried would hold a build in the parent back for its whole
// life. So every descriptor a StateLock holds is known, and in a forked child
// each is pointed at /dev/null (the child's share dropped, never unlocked:
// that would release the parent's lock too).
class StateLock {
public:
    StateLock() = default;
    // Takes the open state directory and lock file (invalid when there is none
    // to lock) before they are locked, so that a fork from then on leaves the
    // child without them; the caller keeps forks out from their opening to
    // here (system/fork_guard.hpp).
    StateLock(system::UniqueFd directory, system::UniqueFd lock_file);
    StateLock(StateLock&& other) noexcept = default;
    StateLock& operator=(StateLock&& other) noexcept;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    ~StateLock();

    // Locks the directory, then the lock file, with flock `operation`, waiting
    // as long as it takes. False, and nothing held, when the directory cannot
    // be locked; a lock file that cannot be is let be.
    bool acquire(int operation);

    bool held() const { return directory_.valid(); }

private:
    void release() noexcept;

    // Closing them releases the lock.
    system::UniqueFd directory_;
    system::UniqueFd lock_file_;
};

// The shared lock of a reader; waits while a build publishes. Creates nothing
// when the state directory is missing or is a link.
StateLock lock_state_for_reading(const std::string& state_dir);

// The exclusive lock of a build about to publish; waits for readers to
// finish. Creates the state directory as ensure_state_dir does (with its
// failures) and the lock file; a link planted at the lock file's name is
// replaced by a file. Once the lock is held, the temporary files left there
// by writers whose process is gone are removed (system/safe_publish.hpp).
IndexStoreResult<StateLock> lock_state_for_publishing(const std::string& state_dir);

}  // namespace tarvelline::index
