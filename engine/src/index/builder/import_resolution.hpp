#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::index {

// The paths an import source may name, in the order they are tried.
//
// A relative source ("./x", "../x") is joined to the importing file's
// directory and tried as is and with ".ts", ".js", ".tsx", ".jsx",
// "/index.ts", "/index.js", ".py" and "/__init__.py", each normalised ("" and
// "." components dropped, ".." removing the previous one, if any). Any other
// source S is tried, unnormalised, as S; R.rs and R/mod.rs (R: "::" made "/");
// D.py and D/__init__.py (D: "." made "/"); S.ts, S.js, S/index.ts,
// S/index.js; src/R.rs, src/D.py, src/S.ts and src/S.js.
std::vector<std::string> import_candidates(std::string_view source, std::string_view importer_path);

// The file id of the first candidate that `lookup` knows; none when no
// candidate is known. `lookup` maps an exact path text to a file id.
template <class Lookup>
std::optional<std::uint32_t> resolve_import(std::string_view source, std::string_view importer_path,
                                            Lookup&& lookup) {
    for (const std::string& candidate : import_candidates(source, importer_path)) {
        if (const std::optional<std::uint32_t> id = lookup(candidate)) return id;
    }
    return std::nullopt;
}

}  // namespace tarvelline::index
