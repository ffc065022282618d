#include "parser/definition_details.hpp"

namespace tarvelline::parser {

void fill_definition_details(Symbol& symbol, TSNode definition, std::string_view source, Language language) {
    symbol.signature = extract_signature(definition, source, language);
    symbol.docstring = extract_docstring(definition, source, language);
    symbol.parent = symbol.kind == SymbolKind::Method ? find_parent_name(definition, source) : std::nullopt;
    symbol.visibility = extract_visibility(definition, source, language);
    symbol.calls.clear();
    symbol.extends.reset();
    symbol.implements.clear();
    switch (symbol.kind) {
        case SymbolKind::Function:
        case SymbolKind::Method:
            symbol.calls = extract_calls(definition, source, language);
            break;
        case SymbolKind::Class:
        case SymbolKind::Interface:
        case SymbolKind::Struct: {
            Inheritance inheritance = extract_inheritance(definition, source, language);
            symbol.extends = std::move(inheritance.extends);
            symbol.implements = std::move(inheritance.implements);
            break;
        }
        default:
            break;
    }
}

}  // namespace tarvelline::parser
