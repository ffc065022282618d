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
void collect_macro_argument_calls(TSNode token_tree, DetailContext& context, CallNames& names);

// Whether the macro named `macro` (as written, path included: `quote!`'s
// `quote`, `quote::quote`, `syn::parse_quote`) takes a template of the code
// its caller generates (`quote`, `quote_spanned`, `parse_quote`): the calls
// written there are made by the generated code, not by the caller.
bool holds_generated_code(std::string_view macro);

}  // namespace tarvelline::parser::details
