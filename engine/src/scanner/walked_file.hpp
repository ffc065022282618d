#pragma once
#include <string_view>

namespace tarvelline::scanner {

// Opens a file that a walk reported, for reading, so that the open cannot leave
// the walked root even if the tree changed since the walk: a file or directory
// swapped for a symbolic link to somewhere else is never followed out.
//
// `path` is the canonical root joined with the walked path (RepoFile::path,
// WalkedFile::path) and `relative_path` that walked path ('/'-separated; only
// its component count is read, so the lossy display form will do). Where the
// path holds no symbolic link it is opened as it is; where it does (a link the
// walk accepted, or one planted since), its target is resolved and opened only
// when it lies inside the root, and then again without following any link.
// Opened non-blocking, so that a file replaced by a FIFO cannot stall a reader.
//
// Returns an owned descriptor, or -1 with errno set: ELOOP or EXDEV for a path
// that leads out of the root, EINVAL for a path with a NUL byte or a "." or
// ".." component, else the system's own reason.
int open_walked_file(std::string_view path, std::string_view relative_path);

namespace detail {
// The open used where the kernel lacks openat2: component by component from
// "/", each with O_NOFOLLOW; -1 with ELOOP at any symbolic link.
int open_without_links(std::string_view absolute_path);
}  // namespace detail

}  // namespace tarvelline::scanner
