// The detail extractors are not written yet: each reports nothing, so every
// definition carries its name, kind and lines only. Each function moves to its
// own file when it is implemented.
#include "parser/definition_details.hpp"

namespace tarvelline::parser {

std::optional<std::string> extract_signature(TSNode, std::string_view, Language) { return std::nullopt; }
std::optional<std::string> extract_docstring(TSNode, std::string_view, Language) { return std::nullopt; }
std::optional<std::string> find_parent_name(TSNode, std::string_view) { return std::nullopt; }
Visibility extract_visibility(TSNode, std::string_view, Language) { return Visibility::Public; }
std::vector<std::string> extract_calls(TSNode, std::string_view, Language) { return {}; }
Inheritance extract_inheritance(TSNode, std::string_view, Language) { return {}; }

}  // namespace tarvelline::parser
