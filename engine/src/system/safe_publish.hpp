#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::system {

// Writes all of `bytes` to `fd`, retrying interrupted and partial writes. On
// failure, the errno (EIO for a write that accepts nothing).
std::optional<int> write_all(int fd, std::string_view bytes);

// Where publishing a file stopped, with the errno of the failed call.
struct PublishFailure {
    enum class Stage : std::uint8_t { Create, Fill, Rename };
    Stage stage = Stage::Create;
    int error_number = 0;  // 0 for a Fill failure that `fill` reports itself
};

// Publishes a new file `name` in the directory open as `dir_fd` without ever
// writing through a symbolic link: creates a temporary file with a unique name
// "<name>.<pid>-<random>.tmp" (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0666 before the
// umask), lets `fill` write it (returning false on failure), then renames it
// onto `name` in one step, which replaces whatever entry was there (a planted
// link included) instead of following it. Concurrent publishers each rename
// a whole file of their own. With `replace_existing` false an entry already at
// `name` is kept and the new file dropped. On failure the temporary file is
// removed and the entry at `name` is untouched.
//
// With `keep_mode` the new file takes the permission bits of the regular file
// it replaces (a link there is not followed and counts as no file), as a file
// rewritten in place would keep them.
std::optional<PublishFailure> publish_file(int dir_fd, std::string_view name, const std::function<bool(int fd)>& fill,
                                           bool replace_existing = true, bool keep_mode = false);

// Removes the temporary files that publish_file leaves behind when its
// process ends between creating one and renaming it (killed, or gone with a
// thread still inside a write): the regular files of the directory open as
// `dir_fd` named "<name>.<pid>-<16 hex digits>.tmp" whose pid names no
// process. A file of a living process stays, since that publisher may still be
// at work (a pid taken again keeps a stale file until its new owner ends
// too); an entry of that name that is no regular file, a link included, is
// left alone. Without `name` the temporary files of every name go, for a
// directory that holds the library's files only. Failures are ignored: only
// disk space is at stake.
void remove_stale_temporaries(int dir_fd, std::optional<std::string_view> name);

// True when `path` holds a NUL byte, which no system call can take.
inline bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace tarvelline::system
