// The names a function or method calls, built-ins of its language left out.
#include "parser/details/calls.hpp"

#include <algorithm>

#include "parser/details/builtin_callees.hpp"
#include "parser/details/macro_calls.hpp"
#include "parser/details/member_assignment.hpp"
#include "parser/details/rules.hpp"
#include "text/ascii_bytes.hpp"
#include "text/white_space.hpp"

namespace tarvelline::parser::details {
namespace {

std::optional<std::string_view> field_text(TSNode node, Field field, DetailContext& context) {
    const TSNode child = context.child(node, field);
    if (ts_node_is_null(child)) return std::nullopt;
    return context.utf8_text(child);
}

// The text of the first direct child of type `a` or `b`; later children are
// not tried when that text is not valid UTF-8.
std::optional<std::string_view> first_child_text(TSNode node, NodeType a, NodeType b, DetailContext& context) {
    const TSNode child = context.first_child_where(node, [&](TSNode c) {
        const NodeType type = context.type(c);
        return type == a || type == b;
    });
    if (ts_node_is_null(child)) return std::nullopt;
    return context.utf8_text(child);
}

// A macro's name with "!" after it: a view of the source when the "!"
// follows the name there, as it nearly always does.
std::string_view macro_name(std::string_view macro, DetailContext& context) {
    const std::string_view source = context.source();
    const std::size_t end = static_cast<std::size_t>(macro.data() - source.data()) + macro.size();
    if (end < source.size() && source[end] == '!') return source.substr(end - macro.size(), macro.size() + 1);
    std::string invoked(macro);
    invoked.push_back('!');
    return context.keep_name(std::move(invoked));
}

// How a call is written: on a receiver or not, and the receiver's text when
// it is a plain name (in Python also a path of plain names). JavaScript and
// TypeScript also keep the name of an object the receiver stands for, which
// names no module (`object`): a path of plain names, or `this`'s object.
struct Receiver {
    bool present = false;
    std::string_view name;
    bool object = false;
};

// The receiver of a callee that is `object_field` of a member access of type
// `member` (`x.f`), read through `field`.
Receiver receiver_of(TSNode callee, NodeType member, Field field, DetailContext& context) {
    if (context.type(callee) != member) return {};
    const TSNode object = context.child(callee, field);
    if (!ts_node_is_null(object) && context.type(object) == NodeType::Identifier) {
        if (const auto text = context.utf8_text(object)) return {true, *text};
    }
    return {true, {}};
}

// Python: the receiver of `a.b.f()` as written, when it is a path of plain
// names (`os.path`, `email.utils`) that does not start at self or cls: it may
// name a module imported whole (`import a.b`). Empty otherwise. The path's
// nodes belong to this call's callee alone, so every call walks its own.
std::string_view python_module_path(TSNode callee, DetailContext& context) {
    const TSNode object = context.child(callee, Field::Object);
    if (ts_node_is_null(object) || context.type(object) != NodeType::Attribute) return {};
    TSNode root = object;
    while (context.type(root) == NodeType::Attribute) {
        root = context.child(root, Field::Object);
        if (ts_node_is_null(root)) return {};
    }
    if (context.type(root) != NodeType::Identifier) return {};
    const std::optional<std::string_view> first = context.utf8_text(root);
    if (!first || *first == "self" || *first == "cls") return {};
    const std::optional<std::string_view> text = context.utf8_text(object);
    if (!text || std::any_of(text->begin(), text->end(), [](char c) {
            return c == '#' || text::is_white_space(static_cast<unsigned char>(c));
        })) {
        return {};
    }
    return *text;
}

// JavaScript and TypeScript: whether `node` is a path of plain names
// (`jQuery.fx`, `Firebug.Chrome`), written without spaces or comments.
bool plain_member_path(TSNode node, DetailContext& context) {
    TSNode root = node;
    while (context.type(root) == NodeType::MemberExpression) {
        if (context.type(context.child(root, Field::Property)) != NodeType::PropertyIdentifier) return false;
        root = context.child(root, Field::Object);
    }
    if (root.id == node.id || context.type(root) != NodeType::Identifier) return false;
    const std::optional<std::string_view> text = context.utf8_text(node);
    return text && std::all_of(text->begin(), text->end(),
                               [](char c) { return text::is_name_byte(c) || c == '$' || c == '.'; });
}

// JavaScript and TypeScript: the receiver of `callee` (`x.f`): a plain name,
// or the object a path of plain names or `this` stands for, which may name
// the object that holds the called function (`jQuery.fx` in
// `jQuery.fx.stop()`; `Chrome` for `this.f()` in a function of `var Chrome =
// {...}`, this_object).
Receiver javascript_receiver(TSNode callee, DetailContext& context) {
    Receiver receiver = receiver_of(callee, NodeType::MemberExpression, Field::Object, context);
    if (!receiver.present || !receiver.name.empty()) return receiver;
    const TSNode object = context.child(callee, Field::Object);
    if (context.type(object) == NodeType::This) {
        if (const auto owner = context.walk_path().this_object(context)) return {true, *owner, true};
    } else if (plain_member_path(object, context)) {
        return {true, *context.utf8_text(object), true};
    }
    return receiver;
}

// Rust and C and C++: whether the callee is a field (`x.f`, `x->f`, `x.f::<T>`).
bool calls_a_field(TSNode callee, DetailContext& context) {
    NodeType type = context.type(callee);
    if (type == NodeType::GenericFunction) type = context.type(context.child(callee, Field::Function));
    return type == NodeType::FieldExpression;
}

// Records one call of `name`. A built-in called on a receiver is left out,
// unless the receiver is a plain name that may name one of the repository's
// modules or classes; other plain receivers are kept where they may name an
// imported module (Python, JavaScript, TypeScript, Go).
void add_call(std::string_view name, Receiver receiver, DetailContext& context, CallNames& names) {
    const bool builtin = is_builtin_callee(context.language(), name);
    if (builtin && receiver.present && (receiver.name.empty() || receiver.object)) return;
    switch (context.language()) {
        case Language::Python:
        case Language::JavaScript:
        case Language::TypeScript:
        case Language::Go:
            break;
        case Language::Java:
            if (!builtin) receiver.name = {};
            break;
        default:
            if (builtin && receiver.present) return;
            receiver.name = {};
            break;
    }
    names.add(name, receiver.present, receiver.name, builtin);
}

// Records the callee of `node` when it is a call of the language; true when
// the calls of its whole subtree are recorded too.
bool consider(TSNode node, NodeType type, DetailContext& context, CallNames& names) {
    std::optional<std::string_view> name;
    Receiver receiver;
    switch (context.language()) {
        case Language::Python:
            if (type == NodeType::Call) {
                const TSNode callee = context.child(node, Field::Function);
                if (!ts_node_is_null(callee)) {
                    name = extract_callee_name_python(callee, context);
                    receiver = receiver_of(callee, NodeType::Attribute, Field::Object, context);
                    if (receiver.present && receiver.name.empty()) receiver.name = python_module_path(callee, context);
                }
            }
            break;
        case Language::JavaScript:
        case Language::TypeScript:
            if (type == NodeType::CallExpression) {
                const TSNode callee = context.child(node, Field::Function);
                if (!ts_node_is_null(callee)) {
                    name = extract_callee_name_js(callee, context);
                    receiver = javascript_receiver(callee, context);
                }
            }
            break;
        case Language::Rust:
            if (type == NodeType::CallExpression) {
                const TSNode callee = context.child(node, Field::Function);
                if (!ts_node_is_null(callee)) {
                    name = extract_callee_name_rust(callee, context);
                    receiver.present = calls_a_field(callee, context);
                }
            } else if (type == NodeType::MacroInvocation) {
                const auto macro = field_text(node, Field::Macro, context);
                if (macro) add_call(macro_name(*macro, context), {}, context, names);
                const MacroArguments arguments = macro ? macro_arguments(*macro) : MacroArguments::All;
                if (arguments == MacroArguments::None) return true;
                // The arguments are tokens, which hold no call node.
                collect_macro_argument_calls(
                    context.first_child_where(
                        node, [&](TSNode child) { return context.type(child) == NodeType::TokenTree; }),
                    context, names, arguments == MacroArguments::SpanOnly);
                return true;
            }
            break;
        case Language::Go:
            if (type == NodeType::CallExpression) {
                const TSNode callee = context.child(node, Field::Function);
                if (!ts_node_is_null(callee)) {
                    name = extract_callee_name_go(callee, context);
                    receiver = receiver_of(callee, NodeType::SelectorExpression, Field::Operand, context);
                }
            }
            break;
        case Language::Java:
            if (type == NodeType::MethodInvocation) {
                name = field_text(node, Field::Name, context);
                receiver = receiver_of(node, NodeType::MethodInvocation, Field::Object, context);
                receiver.present = !ts_node_is_null(context.child(node, Field::Object));
            }
            break;
        case Language::C:
        case Language::Cpp:
            if (type == NodeType::CallExpression) {
                const TSNode callee = context.child(node, Field::Function);
                if (!ts_node_is_null(callee)) {
                    name = extract_callee_name_c(callee, context);
                    receiver.present = calls_a_field(callee, context);
                }
            }
            break;
        case Language::CSharp:
        case Language::PHP:
        case Language::Kotlin:
        case Language::Swift:
        case Language::Scala:
            if (type == NodeType::CallExpression || type == NodeType::InvocationExpression) {
                name = first_child_text(node, NodeType::Identifier, NodeType::SimpleName, context);
            }
            break;
        case Language::Ruby:
            if (type == NodeType::Call || type == NodeType::MethodCall) name = field_text(node, Field::Method, context);
            break;
        case Language::Bash:
            if (type == NodeType::Command) name = field_text(node, Field::Name, context);
            break;
        case Language::Haskell:
        case Language::Elixir:
        case Language::Clojure:
        case Language::OCaml:
        case Language::FSharp:
        case Language::Lua:
        case Language::R:
            if (type == NodeType::Call || type == NodeType::Application || type == NodeType::FunctionCall) {
                name = first_child_text(node, NodeType::Identifier, NodeType::Variable, context);
            }
            break;
    }
    if (name) add_call(*name, receiver, context, names);
    return false;
}

// The fewest nodes in the subtree of a call: the call, its callee and an
// argument list with both of its brackets, which these grammars require
// (Rust macros need a "!" and a bracketed token tree on top). 1 for the
// languages whose calls may be smaller: only tokens are passed over there.
std::uint32_t smallest_call_subtree(Language language) {
    switch (language) {
        case Language::Python:
        case Language::JavaScript:
        case Language::TypeScript:
        case Language::Rust:
        case Language::Go:
        case Language::Java:
        case Language::C:
        case Language::Cpp:
            return 5;
        default:
            return 1;
    }
}

template <class... Types>
TSNode first_child_of_types(TSNode node, DetailContext& context, Types... types) {
    return context.first_child_where(node, [&](TSNode child) {
        const NodeType type = context.type(child);
        return ((type == types) || ...);
    });
}

// JavaScript and TypeScript: a statement block, or an arrow function's own
// body (followed down through arrows nested directly in arrows).
TSNode javascript_body(TSNode node, DetailContext& context) {
    TSNode current = node;
    for (;;) {
        TSNode arrow{};
        TSNode block{};
        context.visit_children(current, [&](TSNode child) {
            const NodeType type = context.type(child);
            if (type == NodeType::ArrowFunction) arrow = child;
            else if (type == NodeType::StatementBlock) block = child;
            else return false;
            return true;
        });
        if (!ts_node_is_null(block)) return block;
        if (!ts_node_is_null(arrow)) {
            current = arrow;
            continue;
        }
        if (context.type(current) != NodeType::ArrowFunction) return TSNode{};
        const TSNode expression = context.first_child_where(current, [&](TSNode child) {
            switch (context.type(child)) {
                case NodeType::FatArrow:
                case NodeType::OpenParen:
                case NodeType::CloseParen:
                case NodeType::Comma:
                case NodeType::FormalParameters:
                case NodeType::Identifier:
                    return false;
                default:
                    return true;
            }
        });
        return ts_node_is_null(expression) ? current : expression;
    }
}

}  // namespace

TSNode find_function_body(TSNode node, DetailContext& context) {
    switch (context.language()) {
        case Language::Python:
        case Language::Rust:
        case Language::Go:
        case Language::Lua:
            return first_child_of_types(node, context, NodeType::Block);
        case Language::Java:
            // A constructor's statements sit in a body of their own type.
            return first_child_of_types(node, context, NodeType::Block, NodeType::ConstructorBody);
        case Language::C:
        case Language::Cpp:
        case Language::Bash:
            return first_child_of_types(node, context, NodeType::CompoundStatement);
        case Language::CSharp:
        case Language::PHP:
        case Language::Kotlin:
        case Language::Swift:
        case Language::Scala:
            return first_child_of_types(node, context, NodeType::Block, NodeType::CompoundStatement,
                                        NodeType::FunctionBody);
        case Language::Ruby:
            return first_child_of_types(node, context, NodeType::BodyStatement, NodeType::DoBlock);
        case Language::JavaScript:
        case Language::TypeScript:
            return javascript_body(node, context);
        case Language::Haskell:
        case Language::Elixir:
        case Language::Clojure:
        case Language::OCaml:
        case Language::FSharp:
        case Language::R:
            return node;
    }
    return TSNode{};
}

void collect_calls(TSNode node, DetailContext& context, CallNames& names) {
    if (ts_node_is_null(node)) return;
    const std::uint32_t smallest_call = smallest_call_subtree(context.language());
    // JavaScript and TypeScript calls on `this` read the path the walk stands on.
    const bool with_path = context.language() == Language::JavaScript || context.language() == Language::TypeScript;
    AncestorPath& path = context.walk_path();
    TSTreeCursor* cursor = context.walk_cursor(node);
    const auto stepped_on = [&] {
        const TSNode current = ts_tree_cursor_current_node(cursor);
        path.enter(current, context.type(current));
    };
    if (with_path) path.start(node, context.type(node));
    for (;;) {
        const TSNode current = ts_tree_cursor_current_node(cursor);
        const TSSymbol symbol = ts_node_symbol(current);
        if (const auto* known = context.known_calls(current, symbol)) {
            for (const CallEntry& entry : context.names_of(*known)) names.add(entry);
        } else {
            const bool whole = consider(current, context.types().of_symbol(symbol), context, names);
            // A call below a node makes its subtree larger than the call's
            // own: smaller ones (a token, `a.b`, `f()`) are not entered.
            if (!whole && ts_node_descendant_count(current) > smallest_call &&
                ts_tree_cursor_goto_first_child(cursor)) {
                if (with_path) stepped_on();
                continue;
            }
        }
        for (;;) {
            if (ts_tree_cursor_goto_next_sibling(cursor)) {
                if (with_path) {
                    path.leave();
                    stepped_on();
                }
                break;
            }
            if (!ts_tree_cursor_goto_parent(cursor)) return;
            if (with_path) path.leave();
        }
    }
}

CallList subtree_calls(TSNode node, DetailContext& context) {
    if (const auto* known = context.known_calls(node, ts_node_symbol(node))) return *known;
    CallNames& names = context.call_scratch();
    names.clear();
    collect_calls(node, context, names);
    return context.remember_calls(node, names.entries());
}

std::optional<std::string_view> extract_callee_name_python(TSNode callee, DetailContext& context) {
    switch (context.type(callee)) {
        case NodeType::Identifier: return context.utf8_text(callee);
        case NodeType::Attribute: return field_text(callee, Field::Attribute, context);
        default: return std::nullopt;
    }
}

std::optional<std::string_view> extract_callee_name_js(TSNode callee, DetailContext& context) {
    switch (context.type(callee)) {
        case NodeType::Identifier: return context.utf8_text(callee);
        case NodeType::MemberExpression: return field_text(callee, Field::Property, context);
        default: return std::nullopt;
    }
}

std::optional<std::string_view> extract_callee_name_rust(TSNode callee, DetailContext& context) {
    switch (context.type(callee)) {
        case NodeType::Identifier:
        case NodeType::ScopedIdentifier: return context.utf8_text(callee);  // a path keeps its segments
        case NodeType::FieldExpression: return field_text(callee, Field::FieldName, context);
        case NodeType::GenericFunction: {
            // `f::<T>()`, `a::b::<T>()`, `x.f::<T>()`: the callee without its type arguments.
            const TSNode function = context.child(callee, Field::Function);
            if (ts_node_is_null(function) || context.type(function) == NodeType::GenericFunction) return std::nullopt;
            return extract_callee_name_rust(function, context);
        }
        default: return std::nullopt;
    }
}

std::optional<std::string_view> extract_callee_name_go(TSNode callee, DetailContext& context) {
    switch (context.type(callee)) {
        case NodeType::Identifier: return context.utf8_text(callee);
        case NodeType::SelectorExpression: return field_text(callee, Field::FieldName, context);
        default: return std::nullopt;
    }
}

std::optional<std::string_view> extract_callee_name_c(TSNode callee, DetailContext& context) {
    switch (context.type(callee)) {
        case NodeType::Identifier:
        case NodeType::QualifiedIdentifier: return context.utf8_text(callee);  // C++ `ns::f`, `T::f`: the path kept
        case NodeType::FieldExpression: return field_text(callee, Field::FieldName, context);
        default: return std::nullopt;
    }
}

CallList calls_of(TSNode node, DetailContext& context) {
    const TSNode body = find_function_body(node, context);
    if (!ts_node_is_null(body)) {
        const CallList calls = subtree_calls(body, context);
        const std::span<const CallEntry> entries = context.names_of(calls);
        const bool names_any = std::any_of(entries.begin(), entries.end(), [](const CallEntry& e) { return !e.builtin; });
        if (names_any || body.id == node.id) return calls;
    }
    // A body without calls other than built-ins (or no body at all): the whole definition counts,
    // so calls in default values and headers are found.
    return subtree_calls(node, context);
}

}  // namespace tarvelline::parser::details
