#pragma once
// Builds a fixture repository's index and reads who calls what, for the call
// resolution tests.
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "index/builder/core.hpp"
#include "index/lookups.hpp"
#include "temp_dir.hpp"

namespace tarvelline::test_support {

using CallTargets = std::set<std::string>;

inline index::BuiltIndex build_fixture_index(const TempDir& repo) {
    auto result = index::build_symbol_index(repo.str(), {});
    if (!result) throw std::runtime_error(result.error().message());
    return std::move(result).value();
}

// Whether callees() names each method's class too ("file:name@Class"), or
// the first line of each target ("file:name@12"), which tells apart the
// functions of one name in one file.
enum class Owners { Hidden, Shown, Line };

// "file:name" of every symbol that the function or method `name` of file `path` calls.
inline CallTargets callees(const index::BuiltIndex& b, std::string_view path, std::string_view name,
                           Owners owners = Owners::Hidden) {
    using namespace tarvelline::index;
    const auto file = file_id_by_path(b.index, path);
    if (!file) throw std::runtime_error("no file " + std::string(path));
    CallTargets out;
    bool found = false;
    for (const IndexSymbol& s : symbols_of_file(b.index, *file)) {
        if (s.name != name || (s.kind != IndexSymbolKind::Function && s.kind != IndexSymbolKind::Method)) continue;
        found = true;
        for (const Edge& edge : b.graph.symbol_calls) {
            if (edge.first != s.id) continue;
            const IndexSymbol& target = b.index.symbols[edge.second];
            std::string shown = b.index.files[target.file_id].path + ":" + target.name;
            if (owners == Owners::Shown && target.parent) shown += "@" + b.index.symbols[*target.parent].name;
            if (owners == Owners::Line) {
                shown.push_back('@');
                shown.append(std::to_string(target.span.start_line));
            }
            out.insert(shown);
        }
    }
    if (!found) throw std::runtime_error("no function " + std::string(name) + " in " + std::string(path));
    return out;
}

// One caller and the symbols it must call.
struct CallCase {
    const char* what;
    const char* path;
    const char* caller;
    CallTargets expected;
};

}  // namespace tarvelline::test_support
