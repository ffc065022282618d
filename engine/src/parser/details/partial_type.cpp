// C#: the full name of a type declared `partial`, which every file that
// declares a part of it shares.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "parser/details/rules.hpp"
#include "text/ascii_bytes.hpp"

namespace tarvelline::parser::details {
namespace {

// The deepest node a partial type is looked for at: far below any real
// nesting of namespaces and types, and a bound on the climb for each of a
// hostile file's thousands of nested types.
constexpr std::uint32_t kDeepestPartialType = 64;

bool is_type_declaration(std::string_view type) {
    return type == "class_declaration" || type == "struct_declaration" || type == "interface_declaration" ||
           type == "record_declaration";
}

// Whether one of the declaration's modifiers is `partial`.
bool declared_partial(TSNode declaration, DetailContext& context) {
    return !ts_node_is_null(context.first_child_where(declaration, [&](TSNode child) {
        return context.type(child) == NodeType::Modifier && context.utf8_text(child) == "partial";
    }));
}

// A namespace's or type's name as its full name writes it: without blanks
// (`A . B` is `A.B`), and for a generic type with its number of type
// parameters (`Cache<K, V>` gives Cache`2, another type than Cache).
std::optional<std::string> part_name(TSNode node, DetailContext& context) {
    const std::optional<std::string_view> text = context.utf8_text(context.child(node, Field::Name));
    if (!text || text->empty()) return std::nullopt;
    std::string name;
    std::copy_if(text->begin(), text->end(), std::back_inserter(name),
                 [](char c) { return !text::is_ascii_white_space(c); });
    const TSNode parameters = context.first_child_where(
        node, [](TSNode child) { return std::string_view(ts_node_type(child)) == "type_parameter_list"; });
    if (!ts_node_is_null(parameters)) {
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < ts_node_named_child_count(parameters); ++i) {
            if (std::string_view(ts_node_type(ts_node_named_child(parameters, i))) == "type_parameter") ++count;
        }
        name += '`' + std::to_string(count);
    }
    return name;
}

}  // namespace

std::string partial_type_of(TSNode definition, DetailContext& context) {
    if (context.language() != Language::CSharp || !is_type_declaration(ts_node_type(definition)) ||
        !declared_partial(definition, context)) {
        return {};
    }
    if (const auto* entry = context.surveyed(definition); entry != nullptr && entry->depth > kDeepestPartialType) {
        return {};
    }
    // Innermost first: the type, the types and namespaces around it, then
    // the file's namespace when it is declared for the whole file.
    std::vector<std::string> parts;
    const std::optional<std::string> own = part_name(definition, context);
    if (!own) return {};
    parts.push_back(*own);
    bool whole = true;
    context.visit_ancestors(definition, [&](TSNode ancestor) {
        const std::string_view type = ts_node_type(ancestor);
        TSNode named{};
        if (is_type_declaration(type) || type == "namespace_declaration") {
            named = ancestor;
        } else if (type == "compilation_unit") {
            named = context.first_child_where(ancestor, [](TSNode child) {
                return std::string_view(ts_node_type(child)) == "file_scoped_namespace_declaration";
            });
        }
        if (ts_node_is_null(named)) return false;
        const std::optional<std::string> name = part_name(named, context);
        whole = name.has_value();
        if (name) parts.push_back(*name);
        return !whole;
    });
    if (!whole) return {};
    std::string full;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!full.empty()) full += '.';
        full += *part;
    }
    return full;
}

}  // namespace tarvelline::parser::details
