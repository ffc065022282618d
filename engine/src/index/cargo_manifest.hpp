#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::index {

// What import resolution needs of a Cargo.toml: the names its crates go by
// and the workspace it opens.
struct CargoManifest {
    std::optional<std::string> package_name;  // [package] name
    std::optional<std::string> lib_name;      // [lib] name
    std::optional<std::string> lib_path;      // [lib] path
    bool workspace = false;                   // holds a [workspace] table (or a table below it)
    std::vector<std::string> members;         // [workspace] members, as written (globs allowed)
    // The `path` of each [[bin]], [[test]], [[example]] and [[bench]]: crate
    // targets whose root file is not where Cargo would look for it.
    std::vector<std::string> target_paths;
};

// Bounds on a manifest, so that a hostile one costs little: text past the
// first kCargoManifestLimit bytes is not read, a string longer than
// kCargoStringLimit bytes counts as absent, and members or target paths past
// kCargoMemberLimit are dropped.
inline constexpr std::size_t kCargoManifestLimit = 1024 * 1024;
inline constexpr std::size_t kCargoStringLimit = 4096;
inline constexpr std::size_t kCargoMemberLimit = 1024;

// Reads the fields above from a Cargo.toml text. Only as much TOML as they
// need: table headers ("[package]", "[ lib ]"; of the arrays of tables
// only the targets' `path`), keys written bare, quoted or dotted
// ("package.name = ..." at the top counts as [package] name), basic and
// literal strings, arrays over several lines, and values skipped whole
// (multi-line strings, inline tables, nested arrays) so that their text is
// never taken for a table or a key. A basic string with an escape other than
// \" and \\ counts as absent. Anything it cannot read is skipped to the end
// of its line. Never fails; linear in the text read.
CargoManifest read_cargo_manifest(std::string_view text);

}  // namespace tarvelline::index
