#pragma once
#include <string_view>

#include <tree_sitter/api.h>

namespace tarvelline::parser {

// The bytes a node spans, clamped to the text so a stale or odd range can
// never read outside it.
inline std::string_view node_source(TSNode node, std::string_view source) {
    const std::size_t start = ts_node_start_byte(node);
    const std::size_t end = ts_node_end_byte(node);
    if (start >= source.size() || end <= start) return {};
    return source.substr(start, (end < source.size() ? end : source.size()) - start);
}

}  // namespace tarvelline::parser
