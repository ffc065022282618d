#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "index/types.hpp"
#include "json/cursor.hpp"

namespace tarvelline::index {

// meta.json as written: a pretty object with the keys version, repo_name,
// commit_hash (a string or null), created_at, file_count, symbol_count and
// index_size_bytes in this order, two-space indentation, no final newline.
std::string index_meta_json(const IndexMeta& meta);

// Reads meta.json text strictly: one JSON value with only white space around
// it; either an object holding each of the seven keys once, in any order, with
// other keys ignored, or an array of the seven values in key order. `version`
// must fit a u32 and the other numbers a u64. Failures, before their position:
// "missing field `symbol_count`", "duplicate field `version`",
// "invalid type: string \"x\", expected u64", "recursion limit exceeded", ...
std::variant<IndexMeta, json::JsonError> parse_index_meta(std::string_view text);

}  // namespace tarvelline::index
