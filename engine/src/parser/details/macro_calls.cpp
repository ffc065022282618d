// Calls read out of the token trees of Rust macro invocations.
#include "parser/details/macro_calls.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "parser/details/builtin_callees.hpp"
#include "parser/grammars.hpp"
#include "system/fork_guard.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::parser::details {
namespace {

enum class Token { Name, PathSeparator, Dot, Less, Greater, Bang, Hash, Declares, Group, Arrow, Other };

bool is_path_segment(const char* type) {
    return std::strcmp(type, "identifier") == 0 || std::strcmp(type, "self") == 0 ||
           std::strcmp(type, "super") == 0 || std::strcmp(type, "crate") == 0;
}

// The keywords after which a name is declared, not called.
bool declares(const char* type) {
    for (const char* keyword : {"fn", "struct", "enum", "union", "trait", "mod", "type", "impl"}) {
        if (std::strcmp(type, keyword) == 0) return true;
    }
    return false;
}

// What a token's type name alone makes it to the call reader; Rest when
// that depends on whether the node is named, then on its angle brackets.
struct NamedToken {
    Token token = Token::Other;
    bool rest = false;
    int angles = 0;  // for Rest: `<` counts 1, `>` -1 (`>>` -2); 0 when the name holds anything else
};

NamedToken classify_name(const char* type) {
    if (is_path_segment(type)) return {Token::Name};
    if (std::strcmp(type, "::") == 0) return {Token::PathSeparator};
    if (std::strcmp(type, ".") == 0) return {Token::Dot};
    if (std::strcmp(type, "!") == 0) return {Token::Bang};
    if (std::strcmp(type, "#") == 0) return {Token::Hash};
    if (std::strcmp(type, "=>") == 0) return {Token::Arrow};
    if (declares(type)) return {Token::Declares};
    int angles = 0;
    for (const char* c = type; *c != '\0'; ++c) {
        if (*c == '<') ++angles;
        else if (*c == '>') --angles;
        else return {Token::Other, true, 0};
    }
    return {Token::Other, true, angles};
}

// The Rust grammar's symbols classified by name once per process: a token
// tree's tokens are classified with one lookup instead of a dozen string
// comparisons each.
const std::vector<NamedToken>& rust_token_names() {
    static system::ProcessValue<std::vector<NamedToken>> table;
    return table.get([] {
        std::vector<NamedToken> out;
        const TSLanguage* grammar = grammar_for(Language::Rust);
        if (grammar == nullptr) return out;
        out.resize(ts_language_symbol_count(grammar));
        for (std::uint32_t id = 0; id < out.size(); ++id) {
            const char* name = ts_language_symbol_name(grammar, static_cast<TSSymbol>(id));
            out[id] = name == nullptr ? NamedToken{Token::Other, true, 0} : classify_name(name);
        }
        return out;
    });
}

// What a token of a token tree is to the call reader. `<` and `>` count the
// angle brackets a token holds (`>>` closes two).
Token classify(TSNode node, DetailContext& context, const std::vector<NamedToken>& names, int& angles) {
    const TSSymbol symbol = ts_node_symbol(node);
    if (context.types().of_symbol(symbol) == NodeType::TokenTree) return Token::Group;
    const NamedToken named = symbol < names.size() ? names[symbol] : classify_name(ts_node_type(node));
    if (!named.rest) return named.token;
    if (ts_node_is_named(node)) return Token::Other;
    angles = named.angles;
    return angles > 0 ? Token::Less : angles < 0 ? Token::Greater : Token::Other;
}

// Whether the group opens with "(".
bool is_parenthesized(TSNode group) {
    if (ts_node_child_count(group) == 0) return false;
    return std::strcmp(ts_node_type(ts_node_child(group, 0)), "(") == 0;
}

// The state of the reader between tokens.
struct Reader {
    enum class State {
        Idle,         // nothing that a group could call
        AfterDot,     // `.`: a name next is a method
        Callee,       // a name, path or method name that a "(" group calls
        AfterSeparator,  // `path::`: a name or a turbofish next
        Turbofish,    // inside `::<...>`
        Declared,     // after `fn`, `struct`, ...: the next name is declared
    };
    State state = State::Idle;
    std::uint32_t start = 0;  // the callee's bytes
    std::uint32_t end = 0;
    bool method = false;
    int depth = 0;  // open angle brackets of a turbofish
};

}  // namespace

void collect_macro_argument_calls(TSNode token_tree, DetailContext& context, CallNames& names, bool span_only) {
    if (ts_node_is_null(token_tree)) return;
    const std::string_view source = context.source();
    const std::vector<NamedToken>& token_names = rust_token_names();
    TSTreeCursor* cursor = context.token_cursor(token_tree);
    if (!ts_tree_cursor_goto_first_child(cursor)) return;
    using State = Reader::State;
    Reader reader;
    bool after_hash = false;
    std::size_t depth = 0;  // groups entered below the outermost one
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(cursor);
        int angles = 0;
        const Token token = classify(node, context, token_names, angles);
        bool enter = false;
        const bool hash = token == Token::Hash;
        if (reader.state == State::Turbofish) {
            // Type arguments hold no calls: their groups are passed over.
            if (token == Token::Less || token == Token::Greater) {
                reader.depth += angles;
                if (reader.depth <= 0) reader.state = reader.depth == 0 ? State::Callee : State::Idle;
            }
        } else {
            switch (token) {
                case Token::Name:
                    if (reader.state == State::AfterDot) {
                        reader = Reader{State::Callee, ts_node_start_byte(node), ts_node_end_byte(node), true, 0};
                    } else if (reader.state == State::AfterSeparator && !reader.method) {
                        reader.state = State::Callee;
                        reader.end = ts_node_end_byte(node);
                    } else if (reader.state == State::Declared) {
                        reader.state = State::Idle;
                    } else {
                        reader = Reader{State::Callee, ts_node_start_byte(node), ts_node_end_byte(node), false, 0};
                    }
                    break;
                case Token::PathSeparator:
                    reader.state = reader.state == State::Callee ? State::AfterSeparator : State::Idle;
                    break;
                case Token::Less:
                    if (reader.state == State::AfterSeparator) {
                        reader.state = State::Turbofish;
                        reader.depth = angles;
                    } else {
                        reader.state = State::Idle;
                    }
                    break;
                case Token::Dot: reader.state = State::AfterDot; break;
                case Token::Arrow:
                    if (span_only && depth == 0) return;
                    reader.state = State::Idle;
                    break;
                case Token::Declares: reader.state = State::Declared; break;
                case Token::Group:
                    if (reader.state == State::Callee && is_parenthesized(node)) {
                        const std::string_view callee = source.substr(reader.start, reader.end - reader.start);
                        // As outside macros: a built-in on a receiver is nobody's call.
                        const bool builtin = is_builtin_callee(context.language(), callee);
                        if (text::is_valid_utf8(callee) && !(builtin && reader.method)) {
                            names.add(callee, reader.method, {}, builtin);
                        }
                    }
                    reader.state = State::Idle;
                    // The groups of attributes (`#[cfg(x)]`) are not read.
                    enter = !after_hash;
                    break;
                default: reader.state = State::Idle; break;
            }
        }
        after_hash = hash || (after_hash && token == Token::Bang);
        if (enter && ts_tree_cursor_goto_first_child(cursor)) {
            ++depth;
            continue;
        }
        while (!ts_tree_cursor_goto_next_sibling(cursor)) {
            if (!ts_tree_cursor_goto_parent(cursor)) return;
            --depth;
            // Back at a group's end: nothing before it can be called.
            if (ts_tree_cursor_current_node(cursor).id == token_tree.id) return;
            reader.state = State::Idle;
        }
    }
}

MacroArguments macro_arguments(std::string_view macro) {
    const std::size_t separator = macro.rfind("::");
    const std::string_view name =
        text::trim_white_space(separator == std::string_view::npos ? macro : macro.substr(separator + 2));
    if (name == "quote" || name == "parse_quote") return MacroArguments::None;
    if (name == "quote_spanned") return MacroArguments::SpanOnly;
    return MacroArguments::All;
}

}  // namespace tarvelline::parser::details
