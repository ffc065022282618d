// The base types named in the header of a class, interface or struct.
#include "parser/details/rules.hpp"

namespace tarvelline::parser::details {
namespace {

// Collects names under the three rules: the first becomes `extends` and the
// rest `implements`; the last wins `extends`; or appended to `implements`.
class Bases {
public:
    // Python `class A(B, C)` gives extends B and implements [C].
    void first_then_rest(std::string_view name) {
        if (!result_.extends) result_.extends.emplace(name);
        else result_.implements.emplace_back(name);
    }
    // Emplacing into the set extends replaces it, so of two names the later one stays.
    void last_wins(std::string_view name) { result_.extends.emplace(name); }
    void append(std::string_view name) { result_.implements.emplace_back(name); }
    // Moves the result out; the Bases is not read again after.
    Inheritance take() { return std::move(result_); }

private:
    Inheritance result_;
};

// Calls `use` with the valid text of every direct child of `node` of one of `types`.
template <class Use>
void for_named_children(TSNode node, DetailContext& context, std::initializer_list<NodeType> types, Use&& use) {
    // Every child is visited (the visit never stops early); a child's text is used once at most,
    // and children of other types or with text that is not valid UTF-8 are passed over.
    context.visit_children(node, [&](TSNode child) {
        const NodeType type = context.type(child);
        for (NodeType wanted : types) {
            if (type != wanted) continue;
            if (const auto text = context.utf8_text(child)) use(*text);
            break;
        }
        return false;
    });
}

// Calls `visit` with every direct child of `node` of type `type`.
template <class Visit>
void for_children_of_type(TSNode node, DetailContext& context, NodeType type, Visit&& visit) {
    context.visit_children(node, [&](TSNode child) {
        if (context.type(child) == type) visit(child);
        return false;
    });
}

// Identifier and Attribute children are read, so a dotted base counts by its full text.
void python(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::ClassDefinition) return;
    const TSNode superclasses = context.child(node, Field::Superclasses);
    if (ts_node_is_null(superclasses)) return;
    for_named_children(superclasses, context, {NodeType::Identifier, NodeType::Attribute},
                       [&](std::string_view name) { bases.first_then_rest(name); });
}

void javascript(TSNode node, DetailContext& context, Bases& bases) {
    const NodeType type = context.type(node);
    // Class declarations and class expressions are both read.
    if (type != NodeType::ClassDeclaration && type != NodeType::Class) return;
    for_children_of_type(node, context, NodeType::ClassHeritage, [&](TSNode heritage) {
        // Names under an extends clause go through last_wins, names under an implements clause are
        // appended.
        context.visit_children(heritage, [&](TSNode clause) {
            const NodeType clause_type = context.type(clause);
            if (clause_type == NodeType::ExtendsClause) {
                for_named_children(clause, context, {NodeType::Identifier, NodeType::TypeIdentifier},
                                   [&](std::string_view name) { bases.last_wins(name); });
            } else if (clause_type == NodeType::ImplementsClause) {
                for_named_children(clause, context, {NodeType::Identifier, NodeType::TypeIdentifier},
                                   [&](std::string_view name) { bases.append(name); });
            }
            return false;
        });
    });
}

// Go: the embedded fields (no name) of the struct types a declaration holds.
void go(TSNode node, DetailContext& context, Bases& bases) {
    // A field with no name is an embedded one: `type S struct { io.Reader; n int }` appends
    // io.Reader, while n is passed over.
    if (context.type(node) != NodeType::TypeDeclaration) return;
    for_children_of_type(node, context, NodeType::TypeSpec, [&](TSNode spec) {
        for_children_of_type(spec, context, NodeType::StructType, [&](TSNode type) {
            for_children_of_type(type, context, NodeType::FieldDeclarationList, [&](TSNode list) {
                for_children_of_type(list, context, NodeType::FieldDeclaration, [&](TSNode field) {
                    if (!ts_node_is_null(context.child(field, Field::Name))) return;
                    const TSNode embedded = context.child(field, Field::Type);
                    // A nameless field with no type gives nothing.
                    if (ts_node_is_null(embedded)) return;
                    if (const auto text = context.utf8_text(embedded)) bases.append(*text);
                });
            });
        });
    });
}

// The superclass goes through last_wins, and the TypeIdentifier children of each interface
// TypeList are appended.
void java(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::ClassDeclaration) return;
    context.visit_children(node, [&](TSNode child) {
        const NodeType type = context.type(child);
        if (type == NodeType::Superclass) {
            for_named_children(child, context, {NodeType::TypeIdentifier},
                               [&](std::string_view name) { bases.last_wins(name); });
        } else if (type == NodeType::SuperInterfaces) {
            for_children_of_type(child, context, NodeType::TypeList, [&](TSNode list) {
                for_named_children(list, context, {NodeType::TypeIdentifier},
                                   [&](std::string_view name) { bases.append(name); });
            });
        }
        return false;
    });
}

// Within each base clause the first TypeIdentifier becomes extends and the rest are appended;
// other children of the clause are passed over.
void c_family(TSNode node, DetailContext& context, Bases& bases) {
    const NodeType type = context.type(node);
    if (type != NodeType::ClassSpecifier && type != NodeType::StructSpecifier) return;
    for_children_of_type(node, context, NodeType::BaseClassClause, [&](TSNode clause) {
        for_named_children(clause, context, {NodeType::TypeIdentifier},
                           [&](std::string_view name) { bases.first_then_rest(name); });
    });
}

// C#: a name of two or more characters beginning with "I" is taken for an interface.
void csharp(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::ClassDeclaration) return;
    for_children_of_type(node, context, NodeType::BaseList, [&](TSNode list) {
        for_named_children(list, context, {NodeType::Identifier, NodeType::GenericName}, [&](std::string_view name) {
            // `class Repo : Base, IDisposable` gives extends Base and implements [IDisposable]; a
            // single "I" is too short and goes through first_then_rest.
            if (name.size() >= 2 && name.front() == 'I') bases.append(name);
            else bases.first_then_rest(name);
        });
    });
}

// The Constant children of the superclass node go through last_wins: `class A < B` gives extends
// B.
void ruby(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::Class) return;
    for_children_of_type(node, context, NodeType::Superclass, [&](TSNode superclass) {
        for_named_children(superclass, context, {NodeType::Constant},
                           [&](std::string_view name) { bases.last_wins(name); });
    });
}

// The base clause's names go through last_wins, the interface clause's names are appended.
void php(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::ClassDeclaration) return;
    context.visit_children(node, [&](TSNode child) {
        const NodeType type = context.type(child);
        if (type == NodeType::BaseClause) {
            for_named_children(child, context, {NodeType::Name}, [&](std::string_view name) { bases.last_wins(name); });
        } else if (type == NodeType::ClassInterfaceClause) {
            for_named_children(child, context, {NodeType::Name}, [&](std::string_view name) { bases.append(name); });
        }
        return false;
    });
}

// Each delegation specifier's UserType goes through first_then_rest, so the first one listed
// becomes extends whatever it names.
void kotlin(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::ClassDeclaration) return;
    for_children_of_type(node, context, NodeType::DelegationSpecifiers, [&](TSNode specifiers) {
        for_children_of_type(specifiers, context, NodeType::DelegationSpecifier, [&](TSNode specifier) {
            for_named_children(specifier, context, {NodeType::UserType},
                               [&](std::string_view name) { bases.first_then_rest(name); });
        });
    });
}

// TypeIdentifier children of the extends clause: the first becomes extends, any further ones are
// appended.
void scala(TSNode node, DetailContext& context, Bases& bases) {
    if (context.type(node) != NodeType::ClassDefinition) return;
    for_children_of_type(node, context, NodeType::ExtendsClause, [&](TSNode clause) {
        for_named_children(clause, context, {NodeType::TypeIdentifier},
                           [&](std::string_view name) { bases.first_then_rest(name); });
    });
}

}  // namespace

// Each language's reader first checks the node's type and returns without reading for other nodes,
// so a definition that is no class-like node gets an empty Inheritance.
Inheritance inheritance_of(TSNode node, DetailContext& context) {
    Bases bases;
    switch (context.language()) {
        case Language::Python: python(node, context, bases); break;
        case Language::JavaScript:
        case Language::TypeScript: javascript(node, context, bases); break;
        case Language::Go: go(node, context, bases); break;
        case Language::Java: java(node, context, bases); break;
        case Language::C:
        case Language::Cpp: c_family(node, context, bases); break;
        case Language::CSharp: csharp(node, context, bases); break;
        case Language::Ruby: ruby(node, context, bases); break;
        case Language::PHP: php(node, context, bases); break;
        case Language::Kotlin: kotlin(node, context, bases); break;
        case Language::Scala: scala(node, context, bases); break;
        default: break;  // no bases are read for the other languages
    }
    return bases.take();
}

}  // namespace tarvelline::parser::details
