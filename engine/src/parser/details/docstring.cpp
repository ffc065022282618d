// The documentation written next to a definition, markers removed.
#include <vector>

#include "parser/details/rules.hpp"
#include "parser/details/text_rules.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::parser::details {
namespace {

// Returns nothing when the joined text is not valid UTF-8.
std::optional<std::string> checked(std::string text) {
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// Block comment and doc-line runs come back as one line.
std::optional<std::string> block_or_none(std::string_view text) {
    if (!starts_with(text, "/**")) return std::nullopt;
    return clean_block_comment(text);
}

// The comment directly before the definition, cleaned by the rule of the language.
std::optional<std::string> from_previous_comment(TSNode node, DetailContext& context) {
    // previous_sibling takes the survey's answer when the node was surveyed, else asks the
    // library.
    const TSNode previous = context.previous_sibling(node);
    if (ts_node_is_null(previous)) return std::nullopt;
    // Java takes only block comments; PHP, Kotlin, Swift and Scala take any of the three comment
    // types; Haskell takes plain or Haddock comments; every other language takes plain comments
    // only.
    const NodeType type = context.type(previous);
    const bool comment = type == NodeType::Comment;
    const Language language = context.language();
    // The Haskell grammar gives a Haddock comment ("-- |") a type of its own;
    // it is the documentation the rule is after, so it counts as a comment.
    const bool accepted =
        language == Language::Java ? type == NodeType::BlockComment
        : (language == Language::PHP || language == Language::Kotlin || language == Language::Swift ||
           language == Language::Scala)
            ? comment || type == NodeType::BlockComment || type == NodeType::MultilineComment
        : language == Language::Haskell ? comment || type == NodeType::Haddock
                                        : comment;
    if (!accepted) return std::nullopt;
    // A comment whose bytes are not valid UTF-8 gives no docstring.
    const auto text = context.utf8_text(previous);
    if (!text) return std::nullopt;

    switch (language) {
        case Language::Ruby:
        case Language::Bash:
        case Language::Elixir:
        case Language::R:
            // The repeated "#" markers at the start are stripped, then white space is trimmed.
            return trimmed(strip_leading_repeated(*text, "#"));
        case Language::Go:
            return trimmed(strip_leading_repeated(*text, "//"));
        case Language::C:
        case Language::Cpp:
            if (starts_with(*text, "/*")) return clean_block_comment(*text);  // "/**" begins with "/*" too
            return trimmed(strip_leading_repeated(*text, "//"));
        case Language::JavaScript:
        case Language::TypeScript:
        case Language::PHP:
        case Language::Kotlin:
        case Language::Swift:
        case Language::Scala:
        case Language::Java:
            return block_or_none(*text);
        case Language::OCaml:
        case Language::FSharp: {
            // "(**" is stripped before "(*": stripping "(*" first from "(** x" would leave "* x".
            std::string_view rest = strip_leading_repeated(*text, "(**");
            rest = strip_leading_repeated(rest, "(*");
            return trimmed(strip_trailing_repeated(rest, "*)"));
        }
        case Language::Haskell: {
            // Block markers go first, then "--" for a line comment, so either form comes back as
            // bare text.
            std::string_view rest = strip_leading_repeated(*text, "{-");
            rest = strip_trailing_repeated(rest, "-}");
            return trimmed(strip_leading_repeated(rest, "--"));
        }
        case Language::Lua: {
            std::string_view rest = strip_leading_repeated(*text, "--[[");
            rest = strip_trailing_repeated(rest, "]]");
            return trimmed(strip_leading_repeated(rest, "--"));
        }
        // Languages without a rule here get no docstring even when a comment precedes the
        // definition.
        default:
            return std::nullopt;
    }
}

// Rust and C#: the run of "///" lines (blank lines allowed) above the definition.
std::optional<std::string> from_doc_lines(TSNode node, DetailContext& context) {
    const std::string_view source = context.source();
    // The start is clamped to the text and moved back onto a character boundary, so every
    // substring cut below starts on whole characters.
    std::size_t start = std::min<std::size_t>(ts_node_start_byte(node), source.size());
    start = back_to_char_boundary(source, start);
    // A node at the very start of the text has no line above it.
    if (start == 0) return std::nullopt;

    // A prefix ending in a line feed ends with the line above the node;
    // otherwise its last line is the node's own indentation or code.
    std::size_t line_end = source[start - 1] == '\n' ? start - 1 : start;
    std::vector<std::string_view> kept;  // nearest first
    for (;;) {
        const std::size_t line_begin = context.line_start(line_end);
        std::string_view line = source.substr(line_begin, line_end - line_begin);
        // A carriage return is dropped only when a line feed ends the line, so "/// a\r\n" gives
        // "/// a".
        if (line_end < source.size() && source[line_end] == '\n' && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view text = text::trim_white_space(line);
        // A "///" line is kept without its marker, a blank line is passed over, and any other line
        // ends the run.
        if (starts_with(text, "///")) {
            kept.push_back(text::trim_white_space(text.substr(3)));
        } else if (!text.empty()) {
            break;
        }
        if (line_begin == 0) break;
        // Moves onto the line feed that ends the line above, so the next line_start answers for
        // that line.
        line_end = line_begin - 1;
    }
    if (kept.empty()) return std::nullopt;
    std::string joined;
    // kept holds the nearest line first, so it is read backwards: "/// a" above "/// b" gives kept
    // {"b", "a"} and joins to "a b".
    for (std::size_t i = kept.size(); i-- > 0;) {
        if (i + 1 != kept.size()) joined.push_back(' ');
        joined.append(kept[i]);
    }
    return checked(std::move(joined));
}

// Python: the first bare string statement among the body's direct statements.
std::optional<std::string> from_body_string(TSNode node, DetailContext& context) {
    std::optional<std::string> found;
    // Descends definition, then Block, then ExpressionStatement, then String; a true at the
    // innermost level stops every level. The first expression statement holding a valid string
    // wins, whatever statements come before it.
    context.visit_children(node, [&](TSNode block) {
        if (context.type(block) != NodeType::Block) return false;
        return context.visit_children(block, [&](TSNode statement) {
            if (context.type(statement) != NodeType::ExpressionStatement) return false;
            return context.visit_children(statement, [&](TSNode string) {
                if (context.type(string) != NodeType::String) return false;
                const auto text = context.utf8_text(string);
                if (!text) return false;
                // Every quote character is stripped from both ends, so a triple-quoted """Adds."""
                // gives Adds.
                std::string_view rest = *text;
                while (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
                while (!rest.empty() && (rest.back() == '"' || rest.back() == '\'')) rest.remove_suffix(1);
                found = trimmed(rest);
                return true;
            });
        });
    });
    return found;
}

}  // namespace

// Rust and C# read the "///" lines above, Python the string in the body, Clojure nothing, every
// other language the comment just before.
std::optional<std::string> docstring_of(TSNode node, DetailContext& context) {
    switch (context.language()) {
        case Language::Rust:
        case Language::CSharp:
            return from_doc_lines(node, context);
        case Language::Python:
            return from_body_string(node, context);
        case Language::Clojure:
            return std::nullopt;
        default:
            return from_previous_comment(node, context);
    }
}

}  // namespace tarvelline::parser::details

namespace tarvelline::parser {

// Consumes `rest` line by line and returns the first line that is not empty once its markers are
// stripped, leaving `rest` just after it; nothing once `rest` runs out.
std::optional<std::string_view> next_clean_comment_line(std::string_view& rest) {
    while (!rest.empty()) {
        std::string_view line = rest;
        const std::size_t feed = rest.find('\n');
        // A last line with no line feed takes all that remains and empties `rest`.
        if (feed == std::string_view::npos) {
            rest = {};
        } else {
            line = rest.substr(0, feed);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            rest.remove_prefix(feed + 1);
        }
        line = text::trim_white_space(line);
        line = details::strip_trailing_repeated(line, "*/");
        line = details::strip_leading_repeated(line, "/**");
        line = details::strip_leading_repeated(line, "/*");
        line = details::strip_leading_repeated(line, "*");
        line = text::trim_white_space(line);
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

// The non-empty cleaned lines joined by single spaces; an empty string when every line is empty.
std::string clean_block_comment(std::string_view comment) {
    std::string joined;
    std::string_view rest = comment;
    while (auto line = next_clean_comment_line(rest)) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(*line);
    }
    return joined;
}

}  // namespace tarvelline::parser
