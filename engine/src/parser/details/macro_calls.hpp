#pragma once
#include <string_view>

#include <tree_sitter/api.h>

#include "parser/details/call_names.hpp"
#include "parser/details/detail_context.hpp"

namespace tarvelline::parser::details {

// Adds the callees of the calls written in a Rust macro invocation's
// arguments, which the grammar leaves as a tree of unparsed tokens
// (`ready!(self.as_mut().flush_buf(cx))`, `assert_eq!(parse(x), 1)`): a name
// or path followed by a parenthesized group (its turbofish left out, as for
// any call), and `.name(` after a receiver. A name declared there (`fn f(`,
// `struct S(`), a macro's own name and the groups of attributes are no
// calls. Nested groups and macros are read in the same one pass over the
// tokens, with the cursor's own stack.
// With `span_only`, only the tokens before the first `=>` of the outermost
// group are read (see MacroArguments::SpanOnly).
void collect_macro_argument_calls(TSNode token_tree, DetailContext& context, CallNames& names,
                                  bool span_only = false);

// Which of a macro's arguments hold calls of the caller.
enum class MacroArguments {
    All,
    // A template of the code the caller generates (`quote!`, `parse_quote!`):
    // its calls are made by the generated code, not by the caller.
    None,
    // `quote_spanned!(span => template)`: the span is the caller's own
    // expression, the template as above.
    SpanOnly,
};

// The arguments' role for the macro named `macro`, as written, path included
// (`quote`, `quote::quote`, `syn::parse_quote`).
MacroArguments macro_arguments(std::string_view macro);

}  // namespace tarvelline::parser::details
