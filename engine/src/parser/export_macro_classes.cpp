#include "parser/export_macro_classes.hpp"

#include <algorithm>
#include <optional>

#include "parser/details/node_types.hpp"
#include "text/ascii_bytes.hpp"

namespace tarvelline::parser {
namespace {

// A head is read within this many bytes of its keyword: macro arguments and
// template arguments are short, and the bound keeps the scan linear.
constexpr std::size_t kHeadWindow = 1024;
// More macros than this in one head are no head of this shape.
constexpr std::size_t kMaxMacros = 4;

bool is_word_start(char c) { return text::is_name_byte(c) && !(c >= '0' && c <= '9'); }

// Upper case letters, digits and underscores with a letter among them
// (`ABSL_MUST_USE_RESULT`), or any word ending with an underscore
// (`GTEST_API_`); never a word starting with two underscores.
bool macro_shaped(std::string_view word) {
    if (word.empty() || word.starts_with("__")) return false;
    if (word.back() == '_') return true;
    bool letter = false;
    for (const char c : word) {
        if (c >= 'A' && c <= 'Z') {
            letter = true;
        } else if (!(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return letter;
}

// Reads the tokens of one head within its window.
struct HeadReader {
    std::string_view text;
    std::size_t at = 0;
    std::size_t limit = 0;
    // The furthest byte a bracketed group was read to: no head starts inside it.
    std::size_t resume = 0;

    char peek() const { return at < limit ? text[at] : '\0'; }
    void skip_space() {
        while (at < limit && text::is_ascii_white_space(text[at])) ++at;
    }
    std::string_view word() {
        if (!is_word_start(peek())) return {};
        const std::size_t start = at;
        while (at < limit && text::is_name_byte(text[at])) ++at;
        return text.substr(start, at - start);
    }
    // The word at the cursor, which stays where it is.
    std::string_view next_word() const {
        HeadReader ahead = *this;
        return ahead.word();
    }
    // A group from `open` at the cursor to its matching `close`; false when
    // it does not close within the window or holds a statement's or a
    // block's punctuation.
    bool group(char open, char close) {
        std::size_t depth = 0;
        bool closed = false;
        for (; at < limit; ++at) {
            const char c = text[at];
            if (c == open) {
                ++depth;
            } else if (c == close && --depth == 0) {
                ++at;
                closed = true;
                break;
            } else if (c == ';' || c == '{' || c == '}') {
                break;
            }
        }
        resume = std::max(resume, at);
        return closed;
    }
};

// Whether the head after a keyword is `MACRO... Name [<args>] [final]` before
// `{` or a base clause; then the span of its macros. The reader stops after
// the name at the latest.
std::optional<std::pair<std::size_t, std::size_t>> read_head(HeadReader& reader) {
    reader.skip_space();
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    std::size_t macros = 0;
    for (;;) {
        const std::size_t word_start = reader.at;
        const std::string_view word = reader.word();
        if (word.empty()) return std::nullopt;
        std::size_t word_end = reader.at;
        reader.skip_space();
        if (reader.peek() == '(') {
            if (!macro_shaped(word) || !reader.group('(', ')')) return std::nullopt;
            word_end = reader.at;
            reader.skip_space();
        } else if (!is_word_start(reader.peek()) || reader.next_word() == "final") {
            break;  // the name
        } else if (!macro_shaped(word)) {
            return std::nullopt;
        }
        if (++macros > kMaxMacros) return std::nullopt;
        if (begin == std::string_view::npos) begin = word_start;
        end = word_end;
    }
    if (macros == 0) return std::nullopt;
    if (reader.peek() == '<') {
        if (!reader.group('<', '>')) return std::nullopt;
        reader.skip_space();
    }
    if (reader.next_word() == "final") {
        reader.word();
        reader.skip_space();
    }
    const char c = reader.peek();
    const bool base_clause = c == ':' && !(reader.at + 1 < reader.limit && reader.text[reader.at + 1] == ':');
    if (c != '{' && !base_clause) return std::nullopt;
    // A line splice among the macros would be lost with them.
    if (reader.text.substr(begin, end - begin).find('\\') != std::string_view::npos) return std::nullopt;
    return std::pair{begin, end};
}

// The length of the class head keyword at `at` ("class" or "struct" as a
// whole word, not after `enum`); 0 when there is none.
std::size_t keyword_at(std::string_view text, std::size_t at) {
    if (at > 0 && text::is_name_byte(text[at - 1])) return 0;
    std::size_t length = 0;
    if (text.compare(at, 5, "class") == 0) {
        length = 5;
    } else if (text.compare(at, 6, "struct") == 0) {
        length = 6;
    } else {
        return 0;
    }
    if (at + length < text.size() && text::is_name_byte(text[at + length])) return 0;
    // `enum class M X {`: an enumeration, which no pattern here reads.
    std::size_t before = at;
    while (before > 0 && text::is_ascii_white_space(text[before - 1])) --before;
    if (before >= 4 && text.compare(before - 4, 4, "enum") == 0 && (before == 4 || !text::is_name_byte(text[before - 5]))) {
        return 0;
    }
    return length;
}

}  // namespace

std::vector<ExportMacroClass> find_export_macro_classes(std::string_view text) {
    std::vector<ExportMacroClass> found;
    // Offsets of the tree are 32-bit; a longer text is refused before parsing.
    if (text.size() > UINT32_MAX) return found;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const std::size_t length = c == 'c' || c == 's' ? keyword_at(text, at) : 0;
        if (length == 0) {
            ++at;
            continue;
        }
        HeadReader reader{text, at + length, std::min(text.size(), at + kHeadWindow), 0};
        if (const auto macros = read_head(reader)) {
            found.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(macros->first),
                             static_cast<std::uint32_t>(macros->second)});
        }
        at = std::max(at + length, reader.resume);
    }
    return found;
}

std::string blank_export_macros(std::string_view text, const std::vector<ExportMacroClass>& classes) {
    std::string blanked(text);
    for (const ExportMacroClass& head : classes) {
        for (std::size_t i = head.macros_begin; i < head.macros_end && i < blanked.size(); ++i) {
            if (blanked[i] != '\n') blanked[i] = ' ';
        }
    }
    return blanked;
}

std::vector<bool> read_as_classes(TSNode root, const std::vector<ExportMacroClass>& classes) {
    using details::NodeType;
    const details::NodeTypes& types = details::node_types(Language::Cpp);
    std::vector<bool> read(classes.size(), false);
    if (classes.empty() || ts_node_is_null(root)) return read;
    // Whether each node entered on the way down is a function body (a
    // compound statement), and how many of them are.
    std::vector<bool> entered;
    std::size_t bodies = 0;
    std::size_t next = 0;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    for (bool more = true; more;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        const std::uint32_t start = ts_node_start_byte(node);
        // Heads before this node met no class node starting at their keyword.
        while (next < classes.size() && classes[next].keyword < start) ++next;
        if (next == classes.size()) break;
        const bool holds_next = classes[next].keyword < ts_node_end_byte(node);
        if (holds_next && classes[next].keyword == start) {
            const NodeType type = types.of(node);
            if (type == NodeType::ClassSpecifier || type == NodeType::StructSpecifier) {
                read[next] = bodies == 0 && !ts_node_is_null(types.child(node, details::Field::Body));
                ++next;
            }
        }
        if (holds_next && ts_tree_cursor_goto_first_child(&cursor)) {
            const bool body = types.is(node, NodeType::CompoundStatement);
            entered.push_back(body);
            bodies += body ? 1 : 0;
            continue;
        }
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                more = false;
                break;
            }
            bodies -= entered.back() ? 1 : 0;
            entered.pop_back();
        }
    }
    ts_tree_cursor_delete(&cursor);
    return read;
}

}  // namespace tarvelline::parser
