// The header of a definition, cut from the file's text and reduced to one line.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "parser/details/rules.hpp"
#include "parser/details/text_rules.hpp"
#include "parser/source_text.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::parser::details {
namespace {

// The first-line rule never looks at more than this many bytes.
constexpr std::size_t kFallbackWindow = 200;

// The delimiter searches ("{", ":", "=", line feed) stop after this many
// bytes. Without a bound a definition with no delimiter after it would take
// the rest of the file, and every definition on one long line (minified
// code) would copy the rest of that line: memory quadratic in the file.
constexpr std::size_t kDelimiterSearchLimit = 1024;

std::optional<std::string> checked(std::string text) {
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::size_t clamped_start(TSNode node, std::string_view source) {
    return std::min<std::size_t>(ts_node_start_byte(node), source.size());
}

// The first byte of `window` that is one of the one or two bytes of
// `delimiters` (string_view::find_first_of searches the set once per byte).
std::size_t find_either(std::string_view window, std::string_view delimiters) {
    if (window.empty()) return std::string_view::npos;
    if (delimiters.size() == 1) {
        const void* hit = std::memchr(window.data(), delimiters[0], window.size());
        return hit == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - window.data());
    }
    const char a = delimiters[0];
    const char b = delimiters[1];
    for (std::size_t i = 0; i < window.size(); ++i) {
        if (window[i] == a || window[i] == b) return i;
    }
    return std::string_view::npos;
}

// The end of the text that a delimiter search from `start` keeps: just before
// the first of `delimiters` (or after it when `include` is set), or where the
// bounded search gives up.
std::size_t delimited_end(std::string_view source, std::size_t start, std::string_view delimiters, bool include) {
    const std::size_t limit = std::min(source.size(), start + kDelimiterSearchLimit);
    const std::string_view window = source.substr(start, limit - start);
    const std::size_t found = find_either(window, delimiters);
    if (found != std::string_view::npos) return start + found + (include ? 1 : 0);
    return limit == source.size() ? limit : back_to_char_boundary(source, limit, start);
}

std::optional<std::string> delimited(std::string_view source, std::size_t start, std::string_view delimiters,
                                     bool include, bool fold) {
    const std::size_t end = delimited_end(source, start, delimiters, include);
    const std::string_view header = text::trim_white_space(source.substr(start, end - start));
    return checked(fold ? fold_line_feeds(header) : std::string(header));
}

std::optional<std::string> first_line_fallback(std::string_view source, std::size_t start) {
    const std::size_t end = back_to_char_boundary(source, std::min(source.size(), start + kFallbackWindow), start);
    if (end <= start) return std::nullopt;
    std::string_view line = source.substr(start, end - start);
    const std::size_t feed = line.find('\n');
    if (feed != std::string_view::npos) {
        line = line.substr(0, feed);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return checked(std::string(text::trim_white_space(line)));
}

// The text before the first direct child of one of `body_types`; the
// fallback when there is none.
std::optional<std::string> header_before_body(TSNode node, DetailContext& context, std::size_t start,
                                              std::initializer_list<NodeType> body_types) {
    const TSNode body = context.first_child_where(node, [&](TSNode child) {
        const NodeType type = context.type(child);
        return std::find(body_types.begin(), body_types.end(), type) != body_types.end();
    });
    if (ts_node_is_null(body)) return first_line_fallback(context.source(), start);
    const std::size_t body_start = std::clamp<std::size_t>(ts_node_start_byte(body), start, context.source().size());
    const std::string_view header = text::trim_white_space(context.source().substr(start, body_start - start));
    return checked(fold_line_feeds(header));
}

}  // namespace

std::optional<std::string> signature_of(TSNode node, TSNode head, DetailContext& context) {
    const std::string_view source = context.source();
    const std::size_t start = clamped_start(head, source);
    const NodeType type = context.type(node);
    switch (context.language()) {
        case Language::Python:
            if (type == NodeType::FunctionDefinition) return delimited(source, start, ":\n", true, true);
            break;
        case Language::JavaScript:
        case Language::TypeScript:
            if (context.types().names_function_or_method(node)) return delimited(source, start, "{", false, true);
            break;
        case Language::Rust:
            if (type == NodeType::FunctionItem) return header_before_body(node, context, start, {NodeType::Block});
            break;
        case Language::Go:
            if (type == NodeType::FunctionDeclaration || type == NodeType::MethodDeclaration) {
                return header_before_body(node, context, start, {NodeType::Block});
            }
            break;
        case Language::Java:
            if (type == NodeType::MethodDeclaration || type == NodeType::CompactConstructorDeclaration) {
                return header_before_body(node, context, start, {NodeType::Block});
            }
            if (type == NodeType::ConstructorDeclaration) {
                return header_before_body(node, context, start, {NodeType::ConstructorBody});
            }
            break;
        case Language::C:
        case Language::Cpp:
        case Language::CSharp:
        case Language::PHP:
        case Language::Kotlin:
        case Language::Swift:
        case Language::Scala:
            return header_before_body(node, context, start,
                                      {NodeType::Block, NodeType::CompoundStatement, NodeType::FunctionBody});
        case Language::Ruby:
        case Language::Lua:
            return delimited(source, start, "\n", true, false);
        case Language::Bash:
            return delimited(source, start, "{", false, false);
        case Language::Haskell:
        case Language::Elixir:
        case Language::Clojure:
        case Language::OCaml:
        case Language::FSharp:
        case Language::R:
            return delimited(source, start, "=\n", true, false);
    }
    return first_line_fallback(source, start);
}

}  // namespace tarvelline::parser::details
