#pragma once
#include <string>
#include <string_view>

// Small path steps of import resolution, on '/'-separated relative paths
// where "" is the repository root.
namespace tarvelline::index::import_paths {

// The folder of a path: "" for a path at the root.
inline std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Whether a Go file is a test of its package ("x_test.go"): compiled only
// into that package's tests, never into a package that imports it.
inline bool is_go_test_file(std::string_view path) { return path.ends_with("_test.go"); }

// `folder` and `rest` joined by "/", or `rest` alone below the root.
inline std::string join(std::string_view folder, std::string_view rest) {
    std::string out(folder);
    if (!out.empty() && !rest.empty()) out += '/';
    out.append(rest);
    return out;
}

// `text` with every `from` byte turned into `to`.
inline std::string with_separator(std::string_view text, char from, char to) {
    std::string out(text);
    for (char& c : out) {
        if (c == from) c = to;
    }
    return out;
}

}  // namespace tarvelline::index::import_paths
