#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/language.hpp"
#include "parser/symbol.hpp"

namespace tarvelline::parser {

// Per-definition helpers. Each takes the definition node and the whole source
// text of the file, never fails, and treats a node text that is not valid
// UTF-8 as absent.
std::optional<std::string> extract_signature(TSNode definition, std::string_view source, Language language);
std::optional<std::string> extract_docstring(TSNode definition, std::string_view source, Language language);
std::optional<std::string> find_parent_name(TSNode definition, std::string_view source);
Visibility extract_visibility(TSNode definition, std::string_view source, Language language);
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

// Work shared by the definitions of one parsed file: the walk that finds
// ancestors and previous siblings, and the details of a node that several
// symbols share (every method of a Python class takes the class as its
// definition). Valid for one tree and text; it starts over by itself when
// handed another.
class DefinitionDetailsCache {
public:
    DefinitionDetailsCache();
    ~DefinitionDetailsCache();
    DefinitionDetailsCache(const DefinitionDetailsCache&) = delete;
    DefinitionDetailsCache& operator=(const DefinitionDetailsCache&) = delete;

    struct State;

private:
    friend void fill_definition_details(Symbol&, TSNode, std::string_view, Language, DefinitionDetailsCache&);
    std::unique_ptr<State> state_;
};

// Fills signature, docstring, parent, visibility, calls, extends and
// implements of a definition whose name, kind and lines are already set,
// calling the helpers in that order and only those that apply to its kind.
void fill_definition_details(Symbol& symbol, TSNode definition, std::string_view source, Language language,
                             DefinitionDetailsCache& cache);
void fill_definition_details(Symbol& symbol, TSNode definition, std::string_view source, Language language);

}  // namespace tarvelline::parser
