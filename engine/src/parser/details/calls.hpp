#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/details/call_names.hpp"
#include "parser/details/detail_context.hpp"

namespace tarvelline::parser::details {

// The part of a definition that holds its statements; a null node when the
// language's rule finds none.
TSNode find_function_body(TSNode node, DetailContext& context);

// Adds the callee names of every call in the subtree of `node` (the node
// included), visited in pre-order with the cursor's own stack, so depth
// costs heap, not call stack. A subtree whose names the context already
// holds is not walked again: adding its list in order gives the same names
// in the same first-seen order.
void collect_calls(TSNode node, DetailContext& context, CallNames& names);

// The callee names of the subtree of `node`, gathered once per context.
CallList subtree_calls(TSNode node, DetailContext& context);

// Names of the callee node of a call, by language family (views into the source).
std::optional<std::string_view> extract_callee_name_python(TSNode callee, DetailContext& context);
std::optional<std::string_view> extract_callee_name_js(TSNode callee, DetailContext& context);
std::optional<std::string_view> extract_callee_name_rust(TSNode callee, DetailContext& context);
std::optional<std::string_view> extract_callee_name_go(TSNode callee, DetailContext& context);
std::optional<std::string_view> extract_callee_name_c(TSNode callee, DetailContext& context);

}  // namespace tarvelline::parser::details
