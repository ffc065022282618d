#pragma once
#include <optional>
#include <string_view>

#include <tree_sitter/api.h>

#include "parser/details/node_types.hpp"

namespace tarvelline::parser::details {

class DetailContext;

// The function that a C or C++ definition declares, read from the
// definition's declarator: through pointer, reference and parenthesized
// declarators to the innermost function declarator, whose own declarator
// names it. `int *f(void)`, `T& A::get()`, `void (*signal(int, void (*)(int)))(int)`.
struct DeclaredFunction {
    // The node whose text is the name: an identifier, field identifier,
    // destructor name or operator name; for `A::f` the last component, for
    // `f<int>` the template's name.
    TSNode name{};
    // The innermost qualified identifier around the name (`b::f` of
    // `a::b::f`), whose scope is the last qualifier; or a null node.
    TSNode qualified{};
    // Whether the name is written as a member's: qualified, a field
    // identifier, an operator or a destructor.
    bool member_shaped = false;
};

// Nothing when the declarator declares no function by a name of the kinds
// above (a conversion operator, a macro that hides the declarator).
std::optional<DeclaredFunction> declared_function(TSNode declarator, const NodeTypes& types);

// A C++ function definition with an annotation macro after its parameters
// (`void Lock() EXCLUSIVE_LOCK_FUNCTION() {`, `int f() const LOCKS_EXCLUDED(mu) {`),
// which the grammar reads as the function's declarator: the declarator
// before it, which names the function, and the node where the definition
// starts. The grammar leaves the real declarator in an error node before the
// macro, or in a declaration it closes with a missing ";", followed by the
// macro as a definition without a type. Nothing for any other definition.
struct AnnotatedFunction {
    TSNode declarator{};
    TSNode start{};
    // The node that holds the function's own head (specifiers, type and
    // declarator, after the comment above it): the definition, or the
    // declaration cut short.
    TSNode head{};
};
std::optional<AnnotatedFunction> annotated_function(TSNode definition, std::string_view source,
                                                    const NodeTypes& types);

// The declarator that names the function of a definition: the one before an
// annotation macro, or else the definition's own.
TSNode naming_declarator(TSNode definition, std::string_view source, const NodeTypes& types);

// The node whose text heads a C++ function definition up to its body, and
// whose modifiers and comment above are the function's: the declaration cut
// short before an annotation macro (`void AssertHeld() ASSERT_EXCLUSIVE_LOCK() {}`),
// otherwise the definition itself.
TSNode function_head(TSNode definition, std::string_view source, const NodeTypes& types);

// Whether `declarator` is a function declarator named by a bare identifier:
// the shape that the C and C++ queries match by a pattern of its own.
bool is_plain_function_declarator(TSNode declarator, const NodeTypes& types);

// A C++ definition written under a qualified name (`A::f`, `ns::A::~A`,
// `C<T>::f`): what its qualifier says about the type it belongs to.
struct DefinitionQualifier {
    // The last component of the qualifier; for a template type its name
    // without the arguments.
    std::string_view name;
    // Whether the qualifier is a class by the definition alone: it carries
    // template arguments, or the definition is its constructor or destructor.
    bool evidently_class = false;
};

// The qualifier of a "function_definition" whose declared function is named
// by a qualified identifier; nothing for any other node, or for a qualifier
// that is no plain or template type name (`::f`, `decltype(x)::f`).
std::optional<DefinitionQualifier> definition_qualifier(TSNode definition, const DetailContext& context);

}  // namespace tarvelline::parser::details
