/*
 * Compiles a tree-sitter query text against one grammar into a CompiledQuery that carries only
 * data. Library error offsets become "line:column" messages. Each capture id gets a name, a role
 * and a symbol kind. Each pattern's predicates are parsed into TextPredicate records, with regular
 * expressions compiled once. The library only reports predicates, so predicates_hold evaluates
 * these records for every match against the source text or the captured node's shape. It relies on
 * `predicates` being indexed by pattern index, which compile_query ensures by filling it in
 * pattern order.
 */
#include "parser/compiled_query.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>

#include "parser/source_text.hpp"

namespace tarvelline::parser {
namespace {

ParseError query_failed(std::string text) {
    return ParseError{ParseError::Kind::QueryFailed, std::move(text)};
}

// 1-based line and column (in bytes) of `offset` in `text`.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? offset + 1 : offset - line_start;
    return {line, column};
}

std::string_view line_at(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // The search starts at offset - 1 so a '\n' sitting at the offset itself ends this line rather
    // than starting it. Offset 0 skips the search, which avoids unsigned underflow.
    const std::size_t before = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    // find gives npos on the last line; the min turns it into the text's end.
    const std::size_t end = std::min(text.find('\n', offset), text.size());
    return text.substr(start, end - start);
}

// The name the library complains about starts at the error offset.
std::string_view name_at(std::string_view text, std::size_t offset) {
    // The scan accepts '-', '.', '?' and '!' besides letters, digits and '_', so names like
    // "not-match?" are taken whole. It is empty when the offset is not on such a character.
    offset = std::min(offset, text.size());
    std::size_t end = offset;
    while (end < text.size()) {
        const char c = text[end];
        const bool ident = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.' || c == '?' || c == '!';
        if (!ident) break;
        ++end;
    }
    return text.substr(offset, end - offset);
}

// Name errors quote the offending name. Structure and syntax errors quote the whole source line.
// Any kind not listed falls into the syntax message.
std::string describe_error(std::string_view source, std::uint32_t offset, TSQueryError error) {
    const auto [line, column] = line_and_column(source, offset);
    std::string out = "Query error at " + std::to_string(line) + ":" + std::to_string(column) + ". ";
    switch (error) {
        case TSQueryErrorNodeType: out += "Invalid node type "; out += name_at(source, offset); break;
        case TSQueryErrorField: out += "Invalid field name "; out += name_at(source, offset); break;
        case TSQueryErrorCapture: out += "Invalid capture name "; out += name_at(source, offset); break;
        case TSQueryErrorStructure: out += "Impossible pattern:\n"; out += line_at(source, offset); break;
        case TSQueryErrorLanguage: out += "Incompatible language"; break;
        case TSQueryErrorSyntax:
        default: out += "Invalid syntax:\n"; out += line_at(source, offset); break;
    }
    return out;
}

std::string_view string_value(const TSQuery* query, std::uint32_t id) {
    std::uint32_t length = 0;
    const char* value = ts_query_string_value_for_id(query, id, &length);
    // A null value from the library reads as an empty view.
    return value ? std::string_view(value, length) : std::string_view{};
}

// Parses the predicates of one pattern; only "eq?", "match?", "not-match?"
// and "assigns-function?" carry meaning here, other operators are left to
// callers that know them (none do today).
ParseResult<std::vector<TextPredicate>> parse_predicates(const TSLanguage* grammar, const TSQuery* query,
                                                         std::uint32_t pattern) {
    // The steps come as one flat list in which each predicate is an operator string, then its
    // arguments, then a Done step. Example: [String "eq?", Capture 0, String "x", Done] gives i =
    // 0, end = 3 and arg_count = 2, and the next predicate starts at 4.
    std::uint32_t step_count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, pattern, &step_count);
    std::vector<TextPredicate> out;
    std::uint32_t i = 0;
    while (i < step_count) {
        std::uint32_t end = i;
        while (end < step_count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
        const TSQueryPredicateStep* args = steps + i + 1;
        const std::uint32_t arg_count = end > i ? end - i - 1 : 0;
        // A predicate that opens with a capture or a bare Done step is refused here; a bare Done
        // is where arg_count is 0.
        if (steps[i].type != TSQueryPredicateStepTypeString) {
            return query_failed("Invalid predicate: the operator must be a name");
        }
        const std::string_view op = string_value(query, steps[i].value_id);
        if (op == "eq?") {
            if (arg_count != 2 || args[0].type != TSQueryPredicateStepTypeCapture) {
                return query_failed("Invalid predicate: #eq? takes a capture and a string or a second capture");
            }
            TextPredicate p;
            p.capture = args[0].value_id;
            // A second capture compares the two captures' texts. Anything else is read as a
            // literal string.
            if (args[1].type == TSQueryPredicateStepTypeCapture) {
                p.op = TextPredicate::Op::EqCapture;
                p.other_capture = args[1].value_id;
            } else {
                p.op = TextPredicate::Op::EqString;
                p.literal = std::string(string_value(query, args[1].value_id));
            }
            out.push_back(std::move(p));
        } else if (op == "match?" || op == "not-match?") {
            if (arg_count != 2 || args[0].type != TSQueryPredicateStepTypeCapture ||
                args[1].type != TSQueryPredicateStepTypeString) {
                return query_failed("Invalid predicate: #" + std::string(op) + " takes a capture and a string");
            }
            const std::string_view pattern_text = string_value(query, args[1].value_id);
            RE2::Options options;
            // With logging off, a bad pattern shows up only through ok() and error(), which are
            // put into the message below.
            options.set_log_errors(false);
            // The compiled expression is shared, so copies of the TextPredicate reuse one RE2
            // object.
            auto regex = std::make_shared<const RE2>(re2::StringPiece(pattern_text.data(), pattern_text.size()), options);
            if (!regex->ok()) {
                return query_failed("Invalid predicate: bad regular expression \"" + std::string(pattern_text) +
                                    "\": " + regex->error());
            }
            TextPredicate p;
            p.op = op == "match?" ? TextPredicate::Op::Match : TextPredicate::Op::NotMatch;
            p.capture = args[0].value_id;
            p.regex = std::move(regex);
            out.push_back(std::move(p));
        } else if (op == "assigns-function?") {
            if (arg_count != 1 || args[0].type != TSQueryPredicateStepTypeCapture) {
                return query_failed("Invalid predicate: #assigns-function? takes a capture");
            }
            TextPredicate p;
            p.op = TextPredicate::Op::AssignsFunction;
            p.capture = args[0].value_id;
            // This gives 0 when the grammar has no "right" field, and assigns_function then
            // accepts only a node that is itself a function value.
            p.right_field = ts_language_field_id_for_name(grammar, "right", 5);
            out.push_back(std::move(p));
        }
        // Operators not handled above fall through to here and are skipped without error.
        i = end + 1;
    }
    return out;
}

// Fills three vectors indexed by capture id. Unknown names become Auxiliary. Seven definition
// names ("function", "method", "class" and the rest) become Definition. A kind is stored for every
// capture, but it is read only for Definition ones.
void resolve_roles(CompiledQuery& compiled) {
    const std::uint32_t count = ts_query_capture_count(compiled.query.get());
    compiled.capture_names.reserve(count);
    for (std::uint32_t id = 0; id < count; ++id) {
        std::uint32_t length = 0;
        const char* name = ts_query_capture_name_for_id(compiled.query.get(), id, &length);
        std::string_view view = name ? std::string_view(name, length) : std::string_view{};
        CaptureRole role = CaptureRole::Auxiliary;
        if (view == "name") role = CaptureRole::Name;
        else if (view == "import") role = CaptureRole::Import;
        else if (view == "declarator") role = CaptureRole::Declarator;
        else if (view == "function" || view == "method" || view == "class" || view == "interface" ||
                 view == "struct" || view == "enum" || view == "trait") role = CaptureRole::Definition;
        compiled.capture_names.emplace_back(view);
        compiled.capture_roles.push_back(role);
        compiled.capture_kinds.push_back(symbol_kind_from_capture(view));
    }
}

bool is_function_value(TSNode node) {
    // These are node type names compared as C strings; any other type, such as a plain identifier,
    // is not a function value.
    const char* type = ts_node_type(node);
    return std::strcmp(type, "function_expression") == 0 || std::strcmp(type, "arrow_function") == 0 ||
           std::strcmp(type, "generator_function") == 0;
}

// See TextPredicate: the walk follows the right sides down the chain.
bool assigns_function(TSNode node, TSFieldId right_field) {
    // Link 0 tests the node itself, and each later link descends one "right" child, so at most
    // kAssignmentChainLimit + 1 nodes are tested. Example: in `a = b = function(){}` the function
    // is reached at link 2.
    for (std::size_t link = 0; link <= kAssignmentChainLimit; ++link) {
        if (is_function_value(node)) return true;
        if (right_field == 0 || std::strcmp(ts_node_type(node), "assignment_expression") != 0) return false;
        node = ts_node_child_by_field_id(node, right_field);
        if (ts_node_is_null(node)) return false;
    }
    return false;
}

// Every node the match holds under `capture`, in match order.
template <class F>
bool all_nodes_of(const TSQueryMatch& match, std::uint32_t capture, F&& test) {
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        // A capture absent from the match passes, because there is nothing to test.
        if (match.captures[i].index == capture && !test(match.captures[i].node)) return false;
    }
    return true;
}

}  // namespace

// Unknown names, including Auxiliary captures, fall back to Function.
model::SymbolKind symbol_kind_from_capture(std::string_view name) {
    if (name == "method") return model::SymbolKind::Method;
    if (name == "class") return model::SymbolKind::Class;
    if (name == "interface") return model::SymbolKind::Interface;
    if (name == "struct") return model::SymbolKind::Struct;
    if (name == "enum") return model::SymbolKind::Enum;
    if (name == "trait") return model::SymbolKind::Trait;
    return model::SymbolKind::Function;
}

ParseResult<std::shared_ptr<const CompiledQuery>> compile_query(const TSLanguage* grammar, std::string_view source) {
    if (grammar == nullptr) return query_failed("Query error at 1:1. Incompatible language");
    // The library takes the length as a 32-bit value.
    if (source.size() > UINT32_MAX) return query_failed("Query error at 1:1. Query text too long");
    std::uint32_t error_offset = 0;
    TSQueryError error_type = TSQueryErrorNone;
    TsQueryPtr query(ts_query_new(grammar, source.data(), static_cast<std::uint32_t>(source.size()),
                                  &error_offset, &error_type));
    // On failure the library returns null and sets the offset and error kind, which describe_error
    // turns into text.
    if (!query) return query_failed(describe_error(source, error_offset, error_type));

    auto compiled = std::make_shared<CompiledQuery>();
    compiled->query = std::move(query);
    resolve_roles(*compiled);
    const std::uint32_t patterns = ts_query_pattern_count(compiled->query.get());
    compiled->predicates.reserve(patterns);
    for (std::uint32_t pattern = 0; pattern < patterns; ++pattern) {
        auto parsed = parse_predicates(grammar, compiled->query.get(), pattern);
        if (!parsed) {
            // A predicate error is placed at the start of its pattern and gets the same "Query
            // error at" prefix.
            const std::uint32_t offset = ts_query_start_byte_for_pattern(compiled->query.get(), pattern);
            const auto [line, column] = line_and_column(source, offset);
            return query_failed("Query error at " + std::to_string(line) + ":" + std::to_string(column) + ". " +
                                parsed.error().text);
        }
        compiled->predicates.push_back(std::move(parsed).value());
    }
    // From here on the query is held as const, which lets one instance serve many cursors.
    return std::shared_ptr<const CompiledQuery>(std::move(compiled));
}

bool predicates_hold(const CompiledQuery& query, const TSQueryMatch& match, std::string_view source) {
    // A pattern index with no parsed entry counts as having no predicates.
    if (match.pattern_index >= query.predicates.size()) return true;
    for (const TextPredicate& p : query.predicates[match.pattern_index]) {
        bool holds = true;
        switch (p.op) {
            case TextPredicate::Op::EqString:
                holds = all_nodes_of(match, p.capture,
                                     [&](TSNode n) { return node_source(n, source) == p.literal; });
                break;
            case TextPredicate::Op::Match:
            case TextPredicate::Op::NotMatch: {
                const bool wanted = p.op == TextPredicate::Op::Match;
                holds = all_nodes_of(match, p.capture, [&](TSNode n) {
                    const std::string_view text = node_source(n, source);
                    // PartialMatch is unanchored, so the expression may match anywhere in the
                    // node's text. NotMatch requires that no node of the capture matches.
                    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *p.regex) == wanted;
                });
                break;
            }
            case TextPredicate::Op::AssignsFunction:
                holds = all_nodes_of(match, p.capture, [&](TSNode n) { return assigns_function(n, p.right_field); });
                break;
            case TextPredicate::Op::EqCapture: {
                // Nodes of the two captures are compared pairwise, in match order.
                std::uint16_t a = 0, b = 0;
                for (;;) {
                    while (a < match.capture_count && match.captures[a].index != p.capture) ++a;
                    while (b < match.capture_count && match.captures[b].index != p.other_capture) ++b;
                    if (a >= match.capture_count || b >= match.capture_count) break;
                    if (node_source(match.captures[a].node, source) != node_source(match.captures[b].node, source)) {
                        holds = false;
                        break;
                    }
                    ++a;
                    ++b;
                }
                break;
            }
        }
        // The predicates are ANDed: the first one that fails rejects the match.
        if (!holds) return false;
    }
    return true;
}

}  // namespace tarvelline::parser
