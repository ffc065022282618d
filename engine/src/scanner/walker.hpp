#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::scanner {

// What an entry filter sees of one directory entry below the root.
struct WalkEntryInfo {
    std::string_view name;      // the entry's own name (bytes as listed)
    std::string_view relative;  // path below the root, '/'-separated
    bool is_dir = false;        // a directory, symbolic links followed
    bool is_symlink = false;
    std::size_t depth = 1;      // 1 for the root's own entries
};

// Keep (true) or drop (false); a dropped directory is not entered. Called from
// worker threads, possibly concurrently: it must be safe for that.
using WalkEntryFilter = std::function<bool(const WalkEntryInfo&)>;

// A cheap test of a file's name (the entry's own name), made before its
// status is read: false drops the file without that system call. Applied to
// regular files and to links not yet known to lead to a directory. Called
// concurrently, like the entry filter.
using WalkFileNameFilter = std::function<bool(std::string_view name)>;

// Which symbolic links to regular files are reported. Links to directories are
// never followed.
enum class FileLinkPolicy : std::uint8_t {
    InsideRootOnly,  // only when the link's canonical target lies inside the canonical root
    Any,             // every link that resolves to a regular file
};

struct WalkOptions {
    bool include_hidden = false;      // else names starting with '.' are skipped, directories too
    bool honor_ignore_files = true;   // .ignore files
    bool respect_gitignore = true;    // .gitignore, info/exclude and git's global excludes,
                                      // each only inside a git work tree
    bool parent_ignore_files = true;  // also the ignore files of the directories above the root
    bool skip_git_entries = true;     // leave out every entry named ".git"
    FileLinkPolicy file_links = FileLinkPolicy::InsideRootOnly;
    WalkEntryFilter filter;           // optional extra filter
    WalkFileNameFilter keep_file_name;  // optional; see above
};

// One regular file found by the walk.
struct WalkedFile {
    std::string path;            // the root as given joined with the path below it
    std::uint32_t relative_offset = 0;  // where the path below the root starts in `path`
    std::uint64_t size = 0;      // length from the file's metadata, links followed
    bool is_symlink = false;

    // '/'-separated path below the root; empty when the root itself is the file.
    std::string_view relative() const { return std::string_view(path).substr(relative_offset); }
};

// A directory that could not be listed; the walk goes on without it.
struct WalkError {
    std::string path;
    int os_error = 0;     // errno
    std::string message;  // "<path>: <system text> (os error N)"
};

struct WalkResult {
    std::vector<WalkedFile> files;  // depth-first, each directory in the order the system lists it
    std::vector<WalkError> errors;  // in the same walk order
    bool root_found = true;         // false when the root could not be examined
    // The first error of the root directory itself (it could not be opened or
    // fully listed); also the first entry of `errors`.
    std::optional<WalkError> root_error;
};

// Walks `root` (a file or a directory; symbolic links in the root path are
// followed) and reports its regular files under the ignore rules. Directories
// are listed in parallel on the process-wide pool; the result order does not
// depend on scheduling. Entry paths containing a NUL byte cannot occur; a root
// containing one is reported as not found.
WalkResult walk_files(std::string_view root, const WalkOptions& options);

}  // namespace tarvelline::scanner
