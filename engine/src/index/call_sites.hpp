#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/edge_targets_index.hpp"
#include "index/symbol_name_table.hpp"
#include "index/source_lines.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// A numbered excerpt of source lines around a call.
struct CallExcerpt {
    std::string text;
    std::uint64_t start_line = 0;  // 1-based number of its first line
    std::uint64_t end_line = 0;    // 1-based number of its last line

    friend bool operator==(const CallExcerpt&, const CallExcerpt&) = default;
};

// One place where a caller calls the queried symbol.
struct CallSite {
    std::string caller;
    std::string callee;
    std::string file;                     // the caller's file path, or kUnknownFile
    std::uint32_t line = 0;               // the call's line, else the caller's first line
    std::optional<std::uint32_t> column;  // byte offset of the name the call writes, when it was found
    std::uint32_t caller_id = 0;
    std::uint32_t callee_id = 0;
    // When the file was read and the line lies in it; shared by the sites of
    // one caller (one per symbol of the name that it calls).
    std::shared_ptr<const CallExcerpt> context;
};

// The excerpt of `lines` around the 1-based `line`: `before` lines before it
// and `after` after it, clamped to the file, each written as a marker (">" on
// `line`, a space elsewhere), its number right-aligned in four columns (wider
// numbers in full), " | " and the text, joined with "\n". Nothing when the
// line lies past the end of the file. A very long line is cut
// (text/line_excerpt.hpp): `line` to the bytes focus_begin..focus_end (the
// call) and a margin, a line before it to its end, one after it to its start.
std::optional<CallExcerpt> numbered_excerpt(const std::vector<std::string_view>& lines, std::uint64_t line,
                                            std::uint64_t before, std::uint64_t after, std::size_t focus_begin = 0,
                                            std::size_t focus_end = 0);

// For every symbol named `name` (index order) and each of its callers in
// `called_by` (list order): the line in the caller's span where the name is
// called (find_call_column), or, where the caller's code never calls the name,
// where it calls the symbol under another name (renamed_calls.hpp), with an
// excerpt of the caller's file around it.
// Source files are read through `sources`, at most once each; a file that
// cannot be read gives the caller's first line, without column or excerpt. A
// call site already listed (same caller, callee and line) is not repeated.
std::vector<CallSite> query_call_sites(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                       std::string_view name, std::uint64_t lines_before, std::uint64_t lines_after,
                                       SourceLineCache& sources, const SymbolNameTable* names = nullptr);

}  // namespace tarvelline::index
