#pragma once
#include <cstdint>
#include <vector>

#include <tree_sitter/api.h>

#include "parser/language.hpp"

namespace tarvelline::parser::details {

// The node type names the detail rules compare against. Each grammar symbol
// maps to at most one of them (a symbol has one name), so a node's type is
// resolved with one table lookup instead of string comparisons.
enum class NodeType : std::uint8_t {
    Other,
    // definitions and bodies
    FunctionDefinition, FunctionItem, FunctionDeclaration, MethodDeclaration, Block, CompoundStatement,
    FunctionBody, BodyStatement, DoBlock, ArrowFunction, StatementBlock, FormalParameters,
    // punctuation that the arrow-function body rule skips
    FatArrow, OpenParen, CloseParen, Comma,
    // comments and Python docstrings
    Comment, BlockComment, MultilineComment, Haddock, ExpressionStatement, String,
    // enclosing types
    ImplItem, StructItem, ClassDefinition, ClassDeclaration, Identifier, TypeIdentifier,
    // modifiers
    AccessibilityModifier, Private, VisibilityModifier, Modifiers, Modifier, StorageClassSpecifier,
    // calls and callees
    Call, CallExpression, MacroInvocation, MethodInvocation, InvocationExpression, MethodCall, Command,
    Application, FunctionCall, Attribute, MemberExpression, FieldExpression, ScopedIdentifier,
    SelectorExpression, SimpleName, Variable,
    // inheritance
    Class, ClassHeritage, ExtendsClause, ImplementsClause, TypeDeclaration, TypeSpec, StructType,
    FieldDeclarationList, FieldDeclaration, Superclass, SuperInterfaces, TypeList, ClassSpecifier,
    StructSpecifier, BaseClassClause, BaseList, GenericName, Constant, BaseClause, ClassInterfaceClause,
    Name, DelegationSpecifiers, DelegationSpecifier, UserType,
    // constructors, and functions assigned to a member
    ConstructorDeclaration, ConstructorBody, CompactConstructorDeclaration, AssignmentExpression,
    // C and C++ declarators and the scopes around a definition
    FunctionDeclarator, PointerDeclarator, ReferenceDeclarator, ParenthesizedDeclarator, QualifiedIdentifier,
    NamespaceIdentifier, TemplateType, TemplateFunction, DestructorName, TemplateDeclaration, PreprocIf,
    PreprocIfdef, PreprocElse, PreprocElif, PreprocElifdef, FieldIdentifier, OperatorName,
    // Python statements and clauses that hold a block without opening a scope
    IfStatement, ElifClause, ElseClause, TryStatement, ExceptClause, ExceptGroupClause, FinallyClause,
    WithStatement, DecoratedDefinition,
    // the scopes a qualified call names: Rust traits, modules and paths, C++ namespaces
    TraitItem, ModItem, NamespaceDefinition, GenericType, ScopedTypeIdentifier, NestedNamespaceSpecifier,
    ReferenceType,
    GenericFunction,  // a Rust call with a turbofish: `f::<T>`, `a::b::<T>`
    // C++ declarations that an annotation macro after a function's parameters breaks up
    Declaration, InitDeclarator, ArgumentList,
    LinkageSpecification,  // C++ `extern "C"`, around a definition or a block of them
    TokenTree,  // a Rust macro invocation's arguments
    // JavaScript and TypeScript objects and the functions that make `this`
    Pair, Object, VariableDeclarator, This, ParenthesizedExpression, AsExpression, SatisfiesExpression,
    PropertyIdentifier, StringFragment, FunctionExpression, GeneratorFunction, GeneratorFunctionDeclaration,
    MethodDefinition, ClassBody, Arguments,
    Count_,
};

// The field names the detail rules read.
enum class Field : std::uint8_t {
    Name, Function, Attribute, Property, FieldName, Macro, Method, Superclasses, Type, Left, Object, Declarator, Scope,
    Body, Trait, Value, Operand, Right, Key,
    Count_,
};

// Per-grammar lookup tables, built once per process and read-only afterwards.
class NodeTypes {
public:
    // Other for a null node (an absent optional child), which the library
    // cannot be asked about.
    NodeType of(TSNode node) const noexcept {
        return ts_node_is_null(node) ? NodeType::Other : of_symbol(ts_node_symbol(node));
    }
    NodeType of_symbol(TSSymbol symbol) const noexcept {
        return symbol < types_.size() ? types_[symbol] : NodeType::Other;
    }
    bool is(TSNode node, NodeType type) const noexcept { return of(node) == type; }

    // Whether the node's type name contains "function" or "method".
    bool names_function_or_method(TSNode node) const noexcept {
        const TSSymbol symbol = ts_node_symbol(node);
        return symbol < function_like_.size() && function_like_[symbol] != 0;
    }

    // The node's child under `field`; a null node when the grammar or the node lacks it.
    TSNode child(TSNode node, Field field) const noexcept;

    static NodeTypes build(const TSLanguage* grammar);

private:
    std::vector<NodeType> types_;
    std::vector<std::uint8_t> function_like_;
    TSFieldId fields_[static_cast<std::size_t>(Field::Count_)] = {};
};

// The tables of `language`; every lookup gives Other for F#, which has no grammar.
const NodeTypes& node_types(Language language);

}  // namespace tarvelline::parser::details
