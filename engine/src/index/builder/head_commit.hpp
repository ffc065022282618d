#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::index {

// The commit that root/.git/HEAD names: its own trimmed text when HEAD is
// detached, else the trimmed text of the loose ref file it points to.
// Absent when either cannot be read (no .git, a packed ref, a file that is not
// UTF-8). A repository may be hostile, so: no symbolic link below the root is
// followed, files above 4 KiB are refused, the ref must lie under refs/
// without "", "." or ".." components, and only a hexadecimal answer is kept.
std::optional<std::string> read_head_commit(std::string_view root);

}  // namespace tarvelline::index
