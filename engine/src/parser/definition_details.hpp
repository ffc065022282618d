#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/language.hpp"
#include "model/symbol.hpp"

namespace tarvelline::parser {

// Per-definition helpers. Each takes the definition node and the whole source
// text of the file, never fails, and treats a node text that is not valid
// UTF-8 as absent.
std::optional<std::string> extract_signature(TSNode definition, std::string_view source, Language language);
std::optional<std::string> extract_docstring(TSNode definition, std::string_view source, Language language);
std::optional<std::string> find_parent_name(TSNode definition, std::string_view source);
model::Visibility extract_visibility(TSNode definition, std::string_view source, Language language);
std::vector<std::string> extract_calls(TSNode definition, std::string_view source, Language language);

struct Inheritance {
    std::optional<std::string> extends;
    std::vector<std::string> implements;
};
Inheritance extract_inheritance(TSNode definition, std::string_view source, Language language);

// A block comment's non-empty lines, markers ("/**", "/*", leading "*",
// "*/") removed, joined with single spaces.
std::string clean_block_comment(std::string_view comment);
// The next non-empty cleaned line of a block comment, consuming `rest` up to
// and including that line; nothing once the lines are used up.
std::optional<std::string_view> next_clean_comment_line(std::string_view& rest);

// A definition symbol of one parsed file waiting for its details: its index
// in the file's symbol list and its definition node.
struct PendingDefinition {
    std::size_t symbol;
    TSNode node;
};

// Fills signature, docstring, parent, visibility, calls, extends,
// implements and qualifiers of each pending definition, whose name, kind and lines are
// already set, calling the helpers in that order and only those that apply
// to its kind. The definitions share their file's work: innermost first, so
// an enclosing definition takes over the calls gathered below it, and once
// per node, so two symbols of one node compute its details once. The results
// are those of one definition at a time.
void fill_definition_details(std::vector<model::Symbol>& symbols, const std::vector<PendingDefinition>& pending,
                             std::string_view source, Language language);

// The same for one definition on its own.
void fill_definition_details(model::Symbol& symbol, TSNode definition, std::string_view source, Language language);

}  // namespace tarvelline::parser
