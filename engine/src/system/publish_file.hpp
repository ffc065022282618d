#pragma once
#include <optional>
#include <string_view>

namespace tarvelline::system {

// Replaces the file at `path` with `bytes` so that readers see either the old
// file or the complete new one, never a part: the bytes go to a new, uniquely
// named file beside it (created with O_EXCL | O_NOFOLLOW, mode 0666 less the
// umask), which is then renamed over `path`. A symbolic link at `path` is
// replaced, never written through; a link elsewhere in the directory part is
// the caller's own and is followed. The directory must exist.
// On failure the errno of the step that failed (EINVAL for a NUL byte in
// `path` or a path without a file name, before any system call); the
// temporary file is removed and `path` is left as it was.
std::optional<int> publish_file(std::string_view path, std::string_view bytes);

}  // namespace tarvelline::system
