#pragma once
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "model/named_property.hpp"

namespace tarvelline::parser {

// The properties of `root`'s object literals whose values are plain names
// (model::NamedProperty), in the order of the text: those of a literal that
// is the value of a `const`, `let` or `var` at the top level (exported or
// not), or the right side of an assignment to a member path of plain names
// (`Vue.util = {...}`). `text` is the tree's JavaScript or TypeScript source.
std::vector<model::NamedProperty> named_properties(TSNode root, std::string_view text);

}  // namespace tarvelline::parser
