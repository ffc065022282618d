// The two query texts of every language with a grammar, kept byte for byte:
// each begins with a line break and ends with a line break and four spaces.
#include "parser/query_texts.hpp"

namespace tarvelline::parser {
namespace {
// Python
constexpr std::string_view kPythonSymbols = R"q(
        (function_definition
          name: (identifier) @name) @function

        (class_definition
          name: (identifier) @name) @class

        (class_definition
          body: (block
            (function_definition
              name: (identifier) @name) @method))

        (class_definition
          body: (block
            (decorated_definition
              definition: (function_definition
                name: (identifier) @name) @method)))
    )q";
// The same four patterns as kPythonSymbols, plus the two import statements. A function written
// directly in a class body matches both the first pattern, as @function, and a method pattern, as
// @method, so one node carries two captures. For `@staticmethod def f()` inside a class, only the
// decorated_definition pattern reaches it as a method, while the first pattern still matches the
// inner function_definition. `import os` is an import_statement and `from a import b` an
// import_from_statement. Each whole statement is one @import capture with no @name.
constexpr std::string_view kPythonSuper = R"q(
        ; Functions
        (function_definition
          name: (identifier) @name) @function

        ; Classes
        (class_definition
          name: (identifier) @name) @class

        ; Methods: functions written in a class body, decorated or not
        (class_definition
          body: (block
            (function_definition
              name: (identifier) @name) @method))

        (class_definition
          body: (block
            (decorated_definition
              definition: (function_definition
                name: (identifier) @name) @method)))

        ; Imports
        (import_statement) @import
        (import_from_statement) @import
    )q";

// JavaScript
constexpr std::string_view kJavaScriptSymbols = R"q(
        (function_declaration
          name: (_) @name) @function

        (class_declaration
          name: (_) @name) @class

        (method_definition
          name: (property_identifier) @name) @method

        (arrow_function) @function

        (function_expression) @function

        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (variable_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (expression_statement
          (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression) @_target
            right: [(function_expression
                      name: (identifier) @name)
                    (generator_function
                      name: (identifier) @name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression !name) (generator_function !name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype")) @method

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (identifier) @name
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (_) @_object
                property: (property_identifier) @name) @_target
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (member_expression
                  property: (property_identifier) @_prototype)
                property: (property_identifier) @name)
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (assignment_expression
          right: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (variable_declarator
          value: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (pair
          key: (property_identifier) @name
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        (pair
          key: (string
            .
            (string_fragment) @name
            .)
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        (arguments
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)

        (return_statement
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)
    )q";
// This differs from kJavaScriptSymbols in four ways: function and class declarations need an
// identifier name, nothing captures every arrow function or function expression, a lexical
// declaration holding an arrow function is matched directly, and import statements are captured.
// So `const f = () => 1` gives @function f here, and `items.map(x => x)` gives nothing. For
// `Shape.prototype.area = function () {}`, @_object is `Shape.prototype`, whose text ends in
// `.prototype`. The plain member pattern is therefore excluded, and the prototype pattern gives
// @method area when assigns-function? holds.
constexpr std::string_view kJavaScriptSuper = R"q(
        ; Functions
        (function_declaration
          name: (identifier) @name) @function

        ; Classes
        (class_declaration
          name: (identifier) @name) @class

        ; Methods
        (method_definition
          name: (property_identifier) @name) @method

        ; Arrow functions (named via variable)
        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: (arrow_function))) @function

        ; Function expressions named via variable (var: arrow functions too)
        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (variable_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        ; Function expressions and arrow functions assigned to a variable or a
        ; member, directly or through a chain (a = b.c = function () {})
        (expression_statement
          (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$")) @function

        ; The module's export: named by the function's own name, else "exports"
        (expression_statement
          (assignment_expression
            left: (member_expression) @_target
            right: [(function_expression
                      name: (identifier) @name)
                    (generator_function
                      name: (identifier) @name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression !name) (generator_function !name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        ; Methods assigned to a prototype
        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype")) @method

        ; Each assignment of a comma expression (a.b = function () {}, a.c = ...),
        ; each later name of a chain, and the first name of a chain that a
        ; variable holds (var a = b.c = function () {}) holds a function of its
        ; own name
        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (identifier) @name
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (_) @_object
                property: (property_identifier) @name) @_target
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (member_expression
                  property: (property_identifier) @_prototype)
                property: (property_identifier) @name)
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (assignment_expression
          right: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (variable_declarator
          value: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        ; Functions of object literals, named by their key, quoted or not
        (pair
          key: (property_identifier) @name
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        (pair
          key: (string
            .
            (string_fragment) @name
            .)
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        ; Function expressions named by themselves, passed or returned
        (arguments
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)

        (return_statement
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)

        ; Imports
        (import_statement) @import
    )q";

// TypeScript
constexpr std::string_view kTypeScriptSymbols = R"q(
        (function_declaration
          name: (identifier) @name) @function

        (class_declaration
          name: (type_identifier) @name) @class

        (interface_declaration
          name: (type_identifier) @name) @interface

        (method_definition
          name: (property_identifier) @name) @method

        (enum_declaration
          name: (identifier) @name) @enum

        ; Arrow functions (named via variable) - Bug #1 fix
        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: (arrow_function))) @function

        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (variable_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (expression_statement
          (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression) @_target
            right: [(function_expression
                      name: (identifier) @name)
                    (generator_function
                      name: (identifier) @name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression !name) (generator_function !name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype")) @method

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (identifier) @name
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (_) @_object
                property: (property_identifier) @name) @_target
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (member_expression
                  property: (property_identifier) @_prototype)
                property: (property_identifier) @name)
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (assignment_expression
          right: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (variable_declarator
          value: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (pair
          key: (property_identifier) @name
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        (pair
          key: (string
            .
            (string_fragment) @name
            .)
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        (arguments
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)

        (return_statement
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)
    )q";
// Adds four kinds of pattern to kTypeScriptSymbols: exported arrow functions, type aliases as
// @struct, imports, and every export statement as @export with no @name. So `export const f = ()
// => 1` gives @function f twice, once on the lexical declaration and once on the export statement,
// plus an @export on that same statement. `type Id = string` gives @struct Id. Class and interface
// names are matched as type_identifier nodes, where the JavaScript texts take identifiers or any
// node.
constexpr std::string_view kTypeScriptSuper = R"q(
        ; Functions
        (function_declaration
          name: (identifier) @name) @function

        ; Classes
        (class_declaration
          name: (type_identifier) @name) @class

        ; Interfaces
        (interface_declaration
          name: (type_identifier) @name) @interface

        ; Methods
        (method_definition
          name: (property_identifier) @name) @method

        ; Enums
        (enum_declaration
          name: (identifier) @name) @enum

        ; Arrow functions (named via variable) - Bug #1 fix
        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: (arrow_function))) @function

        ; Arrow functions (exported)
        (export_statement
          declaration: (lexical_declaration
            (variable_declarator
              name: (identifier) @name
              value: (arrow_function)))) @function

        ; Function expressions named via variable (var: arrow functions too)
        (lexical_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (variable_declaration
          (variable_declarator
            name: (identifier) @name
            value: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        ; Function expressions and arrow functions assigned to a variable or a
        ; member, directly or through a chain (a = b.c = function () {})
        (expression_statement
          (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$")) @function

        ; The module's export: named by the function's own name, else "exports"
        (expression_statement
          (assignment_expression
            left: (member_expression) @_target
            right: [(function_expression
                      name: (identifier) @name)
                    (generator_function
                      name: (identifier) @name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        (expression_statement
          (assignment_expression
            left: (member_expression
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression !name) (generator_function !name)])
          (#match? @_target "^module\\s*[.]\\s*exports$")) @function

        ; Methods assigned to a prototype
        (expression_statement
          (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype")) @method

        ; Each assignment of a comma expression (a.b = function () {}, a.c = ...),
        ; each later name of a chain, and the first name of a chain that a
        ; variable holds (var a = b.c = function () {}) holds a function of its
        ; own name
        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (identifier) @name
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (_) @_object
                property: (property_identifier) @name) @_target
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function)
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (expression_statement
          (sequence_expression
            (assignment_expression
              left: (member_expression
                object: (member_expression
                  property: (property_identifier) @_prototype)
                property: (property_identifier) @name)
              right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method)
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (assignment_expression
          right: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (assignment_expression
          right: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        (variable_declarator
          value: (assignment_expression
            left: (identifier) @name
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (_) @_object
              property: (property_identifier) @name) @_target
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @function
          (#assigns-function? @_value)
          (#not-match? @_object "[.]\\s*prototype$")
          (#not-match? @_target "^module\\s*[.]\\s*exports$"))

        (variable_declarator
          value: (assignment_expression
            left: (member_expression
              object: (member_expression
                property: (property_identifier) @_prototype)
              property: (property_identifier) @name)
            right: [(arrow_function) (function_expression) (generator_function) (assignment_expression)] @_value) @method
          (#assigns-function? @_value)
          (#eq? @_prototype "prototype"))

        ; Functions of object literals, named by their key, quoted or not
        (pair
          key: (property_identifier) @name
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        (pair
          key: (string
            .
            (string_fragment) @name
            .)
          value: [(arrow_function) (function_expression) (generator_function)]) @function

        ; Function expressions named by themselves, passed or returned
        (arguments
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)

        (return_statement
          [(function_expression
             name: (identifier) @name)
           (generator_function
             name: (identifier) @name)] @function)

        ; Type aliases
        (type_alias_declaration
          name: (type_identifier) @name) @struct

        ; Imports
        (import_statement) @import

        ; Exports (re-exports)
        (export_statement) @export
    )q";

// Rust
constexpr std::string_view kRustSymbols = R"q(
        (function_item
          name: (identifier) @name) @function

        (struct_item
          name: (type_identifier) @name) @struct

        (enum_item
          name: (type_identifier) @name) @enum

        (trait_item
          name: (type_identifier) @name) @trait
    )q";
// function_item has no parent constraint, so free functions, functions in impl blocks and nested
// functions all come out as @function. Impl blocks, modules, type aliases and constants have no
// pattern and give no symbol. `use a::{b, c};` is a single use_declaration and so one @import with
// no @name.
constexpr std::string_view kRustSuper = R"q(
        ; Functions
        (function_item
          name: (identifier) @name) @function

        ; Structs
        (struct_item
          name: (type_identifier) @name) @struct

        ; Enums
        (enum_item
          name: (type_identifier) @name) @enum

        ; Traits
        (trait_item
          name: (type_identifier) @name) @trait

        ; Use statements (imports)
        (use_declaration) @import
    )q";

// Go
constexpr std::string_view kGoSymbols = R"q(
        (function_declaration
          name: (identifier) @name) @function

        (method_declaration
          name: (field_identifier) @name) @method

        (type_declaration
          (type_spec
            name: (type_identifier) @name
            type: (struct_type))) @struct

        (type_declaration
          (type_spec
            name: (type_identifier) @name
            type: (interface_type))) @interface
    )q";
// `func (s *S) Run()` is a method_declaration named by its field_identifier, Run. `type S
// struct{}` gives @struct S, while `type ID int` matches neither type pattern. In a grouped `type
// ( A struct{}; B interface{} )`, A gives a @struct match and B an @interface match, and both
// capture the same type_declaration node. A grouped import block is one import_declaration and so
// one @import.
constexpr std::string_view kGoSuper = R"q(
        ; Functions
        (function_declaration
          name: (identifier) @name) @function

        ; Methods
        (method_declaration
          name: (field_identifier) @name) @method

        ; Structs
        (type_declaration
          (type_spec
            name: (type_identifier) @name
            type: (struct_type))) @struct

        ; Interfaces
        (type_declaration
          (type_spec
            name: (type_identifier) @name
            type: (interface_type))) @interface

        ; Imports
        (import_declaration) @import
    )q";

// Java
constexpr std::string_view kJavaSymbols = R"q(
        (method_declaration
          name: (identifier) @name) @method

        (class_declaration
          name: (identifier) @name) @class

        (interface_declaration
          name: (identifier) @name) @interface

        (enum_declaration
          name: (identifier) @name) @enum

        (constructor_declaration
          name: (identifier) @name) @method

        (compact_constructor_declaration
          name: (identifier) @name) @method
    )q";
// Constructors and compact constructors count as @method, so `class A { A() {} }` gives @class A
// and @method A. A record declaration itself has no pattern, but the methods and constructors
// inside it still match. Each import_declaration is one @import with no @name.
constexpr std::string_view kJavaSuper = R"q(
        ; Methods
        (method_declaration
          name: (identifier) @name) @method

        ; Constructors
        (constructor_declaration
          name: (identifier) @name) @method

        (compact_constructor_declaration
          name: (identifier) @name) @method

        ; Classes
        (class_declaration
          name: (identifier) @name) @class

        ; Interfaces
        (interface_declaration
          name: (identifier) @name) @interface

        ; Enums
        (enum_declaration
          name: (identifier) @name) @enum

        ; Imports
        (import_declaration) @import
    )q";

// C
constexpr std::string_view kCSymbols = R"q(
        (function_definition
          declarator: (function_declarator
            declarator: (identifier) @name)) @function

        (function_definition
          declarator: (_) @declarator) @function

        (struct_specifier
          name: (type_identifier) @name) @struct

        (enum_specifier
          name: (type_identifier) @name) @enum
    )q";
// The second pattern accepts any declarator, so it matches every function_definition, including
// those the first pattern already names. `int add(int a, int b) {}` matches both, while `char
// *dup(const char *s) {}` has a pointer_declarator and matches only the second, with @declarator
// on that node. struct_specifier and enum_specifier carry a name wherever the type is mentioned by
// name, so `struct S *p;` also gives @struct S. `#include <stdio.h>` and `#include "a.h"` are each
// one @import.
constexpr std::string_view kCSuper = R"q(
        ; Functions
        (function_definition
          declarator: (function_declarator
            declarator: (identifier) @name)) @function

        ; Functions behind pointer or parenthesized declarators, named from the declarator
        (function_definition
          declarator: (_) @declarator) @function

        ; Structs
        (struct_specifier
          name: (type_identifier) @name) @struct

        ; Enums
        (enum_specifier
          name: (type_identifier) @name) @enum

        ; Includes (imports)
        (preproc_include) @import
    )q";

// C++
constexpr std::string_view kCppSymbols = R"q(
        (function_definition
          declarator: (function_declarator
            declarator: (identifier) @name)) @function

        (function_definition
          declarator: (_) @declarator) @function

        (class_specifier
          name: (type_identifier) @name) @class

        (struct_specifier
          name: (type_identifier) @name) @struct

        (enum_specifier
          name: (type_identifier) @name) @enum
    )q";
// Adds class_specifier to the C shapes, and a `struct` still comes out as @struct, not @class. A
// template function sits inside a template_declaration but is still a function_definition, so it
// matches. Like C structs, a class named in a forward declaration such as `class A;` gives @class
// A. Namespaces, aliases and concepts have no pattern.
constexpr std::string_view kCppSuper = R"q(
        ; Functions
        (function_definition
          declarator: (function_declarator
            declarator: (identifier) @name)) @function

        ; Functions behind pointer, reference or parenthesized declarators, and
        ; methods (qualified, field, operator and destructor names), named from the declarator
        (function_definition
          declarator: (_) @declarator) @function

        ; Classes
        (class_specifier
          name: (type_identifier) @name) @class

        ; Structs
        (struct_specifier
          name: (type_identifier) @name) @struct

        ; Enums
        (enum_specifier
          name: (type_identifier) @name) @enum

        ; Includes (imports)
        (preproc_include) @import
    )q";

// C#
constexpr std::string_view kCSharpSymbols = R"q(
        (method_declaration
          name: (identifier) @name) @method

        (class_declaration
          name: (identifier) @name) @class

        (interface_declaration
          name: (identifier) @name) @interface

        (struct_declaration
          name: (identifier) @name) @struct

        (enum_declaration
          name: (identifier) @name) @enum

        (constructor_declaration
          name: (identifier) @name) @method
    )q";
// Constructors count as @method beside ordinary methods, so `class A { A() {} }` gives @class A
// and @method A. Properties, records, delegates and namespaces have no pattern. Each
// using_directive is one @import with no @name.
constexpr std::string_view kCSharpSuper = R"q(
        ; Methods
        (method_declaration
          name: (identifier) @name) @method

        ; Constructors
        (constructor_declaration
          name: (identifier) @name) @method

        ; Classes
        (class_declaration
          name: (identifier) @name) @class

        ; Interfaces
        (interface_declaration
          name: (identifier) @name) @interface

        ; Structs
        (struct_declaration
          name: (identifier) @name) @struct

        ; Enums
        (enum_declaration
          name: (identifier) @name) @enum

        ; Imports (using directives)
        (using_directive) @import
    )q";

// Ruby
constexpr std::string_view kRubySymbols = R"q(
        (method
          name: (identifier) @name) @function

        (class
          name: (constant) @name) @class

        (module
          name: (constant) @name) @class
    )q";
// Every `def name` is @function, also inside a class, since no pattern gives @method. `def self.x`
// is a different node and matches nothing. Modules share @class with classes, and `class Foo::Bar`
// matches neither because its name is not a plain constant. The require pattern is anchored only
// at the start, so `require_relative` calls match as well as `require`.
constexpr std::string_view kRubySuper = R"q(
        ; Methods
        (method
          name: (identifier) @name) @function

        ; Classes
        (class
          name: (constant) @name) @class

        ; Modules
        (module
          name: (constant) @name) @class

        ; Requires (imports)
        (call
          method: (identifier) @_method
          (#match? @_method "^require")
          arguments: (argument_list)) @import
    )q";

// Bash
constexpr std::string_view kBashSymbols = R"q(
        (function_definition
          name: (word) @name) @function
    )q";
// `foo() {}` and `function foo {}` are both function_definition nodes named by a word. In the
// query string `\\.` reads as `\.`, so the anchored regex accepts a command name that is exactly
// `source` or a single dot. `source ./lib.sh` is then one @import covering the whole command, and
// the argument must be parsed as a word.
constexpr std::string_view kBashSuper = R"q(
        ; Functions
        (function_definition
          name: (word) @name) @function

        ; Source commands (imports)
        (command
          name: (command_name) @_cmd
          (#match? @_cmd "^(source|\\.)$")
          argument: (word)) @import
    )q";

// PHP
constexpr std::string_view kPHPSymbols = R"q(
        (function_definition
          name: (name) @name) @function

        (method_declaration
          name: (name) @name) @method

        (class_declaration
          name: (name) @name) @class

        (interface_declaration
          name: (name) @name) @interface

        (trait_declaration
          name: (name) @name) @trait
    )q";
// function_definition covers free functions, and method_declaration covers methods in classes,
// interfaces and traits. `use App\Models\User;` is a namespace_use_declaration and becomes one
// @import. require and include calls have no pattern.
constexpr std::string_view kPHPSuper = R"q(
        ; Functions
        (function_definition
          name: (name) @name) @function

        ; Methods
        (method_declaration
          name: (name) @name) @method

        ; Classes
        (class_declaration
          name: (name) @name) @class

        ; Interfaces
        (interface_declaration
          name: (name) @name) @interface

        ; Traits
        (trait_declaration
          name: (name) @name) @trait

        ; Use statements (imports)
        (namespace_use_declaration) @import
    )q";

// Kotlin
constexpr std::string_view kKotlinSymbols = R"q(
        (function_declaration
          name: (_) @name) @function

        (class_declaration
          name: (_) @name) @class

        (object_declaration
          name: (_) @name) @class
    )q";
// The name field accepts any node type for functions, classes and objects. An object declaration
// shares @class with classes, so `object Config` gives @class Config. Each import node is one
// @import.
constexpr std::string_view kKotlinSuper = R"q(
        ; Functions
        (function_declaration
          name: (_) @name) @function

        ; Classes
        (class_declaration
          name: (_) @name) @class

        ; Objects
        (object_declaration
          name: (_) @name) @class

        ; Imports
        (import) @import
    )q";

// Swift
constexpr std::string_view kSwiftSymbols = R"q(
        (function_declaration
          name: (simple_identifier) @name) @function

        (class_declaration
          declaration_kind: "class"
          name: (type_identifier) @name) @class

        (protocol_declaration
          name: (type_identifier) @name) @interface

        (class_declaration
          declaration_kind: "struct"
          name: (type_identifier) @name) @struct

        (class_declaration
          declaration_kind: "enum"
          name: (type_identifier) @name) @enum
    )q";
// The three class_declaration patterns differ only in the declaration_kind token: `struct P {}`
// gives @struct P and `enum E {}` gives @enum E. A class_declaration of any other declaration_kind
// matches none of them. Protocols come out as @interface, and functions inside types are still
// @function. Each import_declaration is one @import.
constexpr std::string_view kSwiftSuper = R"q(
        ; Functions
        (function_declaration
          name: (simple_identifier) @name) @function

        ; Classes
        (class_declaration
          declaration_kind: "class"
          name: (type_identifier) @name) @class

        ; Protocols (interfaces)
        (protocol_declaration
          name: (type_identifier) @name) @interface

        ; Structs
        (class_declaration
          declaration_kind: "struct"
          name: (type_identifier) @name) @struct

        ; Enums
        (class_declaration
          declaration_kind: "enum"
          name: (type_identifier) @name) @enum

        ; Imports
        (import_declaration) @import
    )q";

// Scala
constexpr std::string_view kScalaSymbols = R"q(
        (function_definition
          name: (identifier) @name) @function

        (class_definition
          name: (identifier) @name) @class

        (object_definition
          name: (identifier) @name) @class

        (trait_definition
          name: (identifier) @name) @trait
    )q";
// Objects share @class with classes, and traits get @trait. A case class is a class_definition and
// so also @class. Each import_declaration, whatever it selects, is one @import with no @name.
constexpr std::string_view kScalaSuper = R"q(
        ; Functions
        (function_definition
          name: (identifier) @name) @function

        ; Classes
        (class_definition
          name: (identifier) @name) @class

        ; Objects
        (object_definition
          name: (identifier) @name) @class

        ; Traits
        (trait_definition
          name: (identifier) @name) @trait

        ; Imports
        (import_declaration) @import
    )q";

// Haskell
constexpr std::string_view kHaskellSymbols = R"q(
        (function
          name: (variable) @name) @function

        (signature
          name: (variable) @name) @function

        (function
          name: (prefix_id) @name) @function

        (signature
          name: (prefix_id) @name) @function

        (newtype
          name: (name) @name) @struct

        (type_synomym
          name: (name) @name) @struct

        (data_type
          name: (name) @name) @enum
    )q";
// `f :: Int -> Int` is a signature and `f x = x` a function, so a function written with its
// signature gives two @function matches for f. Names written as prefix_id are matched the same way
// as variables. newtype and type_synomym nodes give @struct, and data_type gives @enum, so `data
// Shape = Circle | Square` gives @enum Shape. Each import is one @import.
constexpr std::string_view kHaskellSuper = R"q(
        ; Functions
        (function
          name: (variable) @name) @function

        ; Type signatures
        (signature
          name: (variable) @name) @function

        ; Type aliases
        (function
          name: (prefix_id) @name) @function

        (signature
          name: (prefix_id) @name) @function

        ; Newtypes
        (newtype
          name: (name) @name) @struct

        ; ADTs (data declarations)
        (type_synomym
          name: (name) @name) @struct

        (data_type
          name: (name) @name) @enum

        ; Imports
        (import) @import
    )q";

// Elixir
constexpr std::string_view kElixirSymbols = R"q(
        (call
          target: (identifier) @_type
          (#match? @_type "^(def|defp|defmacro|defmacrop)$")
          (arguments
            (call
              target: (identifier) @name))) @function

        (call
          target: (identifier) @_type
          (#match? @_type "^defmodule$")
          (arguments
            (alias) @name)) @class
    )q";
// `def run(x) do ... end` is a call with target def whose arguments hold a call with target run,
// giving @function run. The match needs the head to be such a call node. Both regexes are
// anchored, so `defdelegate` or `defstruct` never match. `defmodule App.Web do` gives @class with
// the whole alias node as its name. Any call targeting alias, import, use or require is an
// @import, with no constraint on its arguments.
constexpr std::string_view kElixirSuper = R"q(
        ; Functions (def, defp, defmacro)
        (call
          target: (identifier) @_type
          (#match? @_type "^(def|defp|defmacro|defmacrop)$")
          (arguments
            (call
              target: (identifier) @name))) @function

        ; Modules
        (call
          target: (identifier) @_type
          (#match? @_type "^defmodule$")
          (arguments
            (alias) @name)) @class

        ; Imports (alias, import, use, require)
        (call
          target: (identifier) @_type
          (#match? @_type "^(alias|import|use|require)$")) @import
    )q";

// Clojure
constexpr std::string_view kClojureSymbols = R"q(
        (list_lit
          (sym_lit) @_type
          (#match? @_type "^(defn|defn-|defmacro)$")
          (sym_lit) @name) @function

        (list_lit
          (sym_lit) @_type
          (#match? @_type "^(defrecord|deftype|defprotocol)$")
          (sym_lit) @name) @class
    )q";
// `(defn greet [n] ...)` gives @_type defn and @name greet. The anchored regex accepts defn, defn-
// and defmacro but not defmulti. The two sym_lit child patterns have no anchors, so they match
// symbols of the list in order without requiring them to be adjacent. defrecord, deftype and
// defprotocol forms give @class, and ns, require, use and import lists are each captured whole as
// @import.
constexpr std::string_view kClojureSuper = R"q(
        ; Functions
        (list_lit
          (sym_lit) @_type
          (#match? @_type "^(defn|defn-|defmacro)$")
          (sym_lit) @name) @function

        ; Records/Types/Protocols
        (list_lit
          (sym_lit) @_type
          (#match? @_type "^(defrecord|deftype|defprotocol)$")
          (sym_lit) @name) @class

        ; Namespace (imports)
        (list_lit
          (sym_lit) @_type
          (#match? @_type "^(ns|require|use|import)$")) @import
    )q";

// OCaml
constexpr std::string_view kOCamlSymbols = R"q(
        (value_definition
          (let_binding
            pattern: (value_name) @name)) @function

        (type_definition
          (type_binding
            name: (type_constructor) @name)) @struct

        (module_definition
          (module_binding
            name: (module_name) @name)) @class
    )q";
// Any let_binding whose pattern is a value_name is @function, with or without parameters, so both
// `let x = 1` and `let f x = x` match. A binding with a tuple or unit pattern does not. A type
// definition with several `and` bindings gives one match per binding, all capturing the same
// type_definition node. Modules come out as @class, and `open List` is one @import.
constexpr std::string_view kOCamlSuper = R"q(
        ; Functions (let bindings)
        (value_definition
          (let_binding
            pattern: (value_name) @name)) @function

        ; Types
        (type_definition
          (type_binding
            name: (type_constructor) @name)) @struct

        ; Modules
        (module_definition
          (module_binding
            name: (module_name) @name)) @class

        ; Opens (imports)
        (open_module) @import
    )q";

// Lua
constexpr std::string_view kLuaSymbols = R"q(
        (function_declaration
          name: (identifier) @name) @function

        (function_declaration
          name: (dot_index_expression) @name) @method

        (function_declaration
          name: (method_index_expression) @name) @method
    )q";
// The import pattern names the call target as a bare identifier: in this grammar
// `variable` is a supertype that already matches the identifier, so a nested
// (variable (identifier)) never matches a plain require("m").
constexpr std::string_view kLuaSuper = R"q(
        ; Global functions
        (function_declaration
          name: (identifier) @name) @function

        ; Method-like functions
        (function_declaration
          name: (dot_index_expression) @name) @method

        (function_declaration
          name: (method_index_expression) @name) @method

        ; Requires (imports)
        (function_call
          name: (identifier) @_func
          (#eq? @_func "require")
          arguments: (arguments)) @import
    )q";

// R
constexpr std::string_view kRSymbols = R"q(
        (binary_operator
          lhs: (identifier) @name
          operator: "<-"
          rhs: (function_definition)) @function

        (binary_operator
          lhs: (identifier) @name
          operator: "="
          rhs: (function_definition)) @function
    )q";
// `f <- function(x) x` and `f = function(x) x` both give @function f; the `->` and `<<-` forms
// have no pattern. A call whose function is an identifier exactly library, require or source is an
// @import, as in `library(dplyr)`. A `pkg::fn(...)` call does not match, because its function is
// not a plain identifier.
constexpr std::string_view kRSuper = R"q(
        ; Functions (left assignment)
        (binary_operator
          lhs: (identifier) @name
          operator: "<-"
          rhs: (function_definition)) @function

        ; Functions (equals assignment)
        (binary_operator
          lhs: (identifier) @name
          operator: "="
          rhs: (function_definition)) @function

        ; Library/require calls (imports)
        (call
          function: (identifier) @_func
          (#match? @_func "^(library|require|source)$")) @import
    )q";

}  // namespace

// Returns views of constant texts that live as long as the program, so callers may keep them, with
// the symbols text first and the super-query second. F# and values outside the enumerators give
// nothing, which shared_query reports as a language without grammar.
std::optional<QueryTexts> query_texts(Language language) {
    // Each case pairs the symbols text with the super-query text, matching the symbols and super
    // fields that shared_query chooses between by query kind.
    switch (language) {
        // The symbols text is the super-query without its two import patterns, so only the
        // super-query gives @import captures for Python.
        case Language::Python: return QueryTexts{kPythonSymbols, kPythonSuper};
        // The symbols text accepts any name node for function and class declarations, and captures
        // every arrow function and function expression as @function with no @name, callbacks
        // included. Both texts share the module.exports shapes: `module.exports = function build()
        // {}` is named build, and `module.exports = () => {}` is named exports after the property.
        // `exports.run = function () {}` falls to the plain member pattern as run, since its
        // target does not start with module.
        case Language::JavaScript: return QueryTexts{kJavaScriptSymbols, kJavaScriptSuper};
        // The symbols text has no patterns for exported arrow functions, type aliases, imports or
        // exports. Everything else matches as in the super-query, including the module.exports and
        // prototype shapes shared with JavaScript.
        case Language::TypeScript: return QueryTexts{kTypeScriptSymbols, kTypeScriptSuper};
        // The symbols text is the super-query without use_declaration, so Rust imports come only
        // from the super-query.
        case Language::Rust: return QueryTexts{kRustSymbols, kRustSuper};
        // The symbols text lacks only the import_declaration pattern; its function, method, struct
        // and interface patterns are the super-query's.
        case Language::Go: return QueryTexts{kGoSymbols, kGoSuper};
        // The symbols text holds the same six declaration patterns in another order and no import
        // pattern.
        case Language::Java: return QueryTexts{kJavaSymbols, kJavaSuper};
        // The symbols text lacks only preproc_include; both texts name pointer and parenthesized
        // declarators through @declarator, not @name.
        case Language::C: return QueryTexts{kCSymbols, kCSuper};
        // The symbols text lacks only preproc_include; its class, struct, enum and both function
        // patterns are the super-query's.
        case Language::Cpp: return QueryTexts{kCppSymbols, kCppSuper};
        // The symbols text lacks only the using_directive pattern.
        case Language::CSharp: return QueryTexts{kCSharpSymbols, kCSharpSuper};
        // The symbols text lacks only the require call pattern, so `require` calls appear only in
        // super-query results.
        case Language::Ruby: return QueryTexts{kRubySymbols, kRubySuper};
        // The symbols text keeps only the function pattern and has no source command pattern.
        case Language::Bash: return QueryTexts{kBashSymbols, kBashSuper};
        // The symbols text lacks only namespace_use_declaration.
        case Language::PHP: return QueryTexts{kPHPSymbols, kPHPSuper};
        // The symbols text lacks only the import pattern; functions, classes and objects match
        // alike in both.
        case Language::Kotlin: return QueryTexts{kKotlinSymbols, kKotlinSuper};
        // The symbols text lacks only import_declaration; the three declaration_kind patterns are
        // the same in both.
        case Language::Swift: return QueryTexts{kSwiftSymbols, kSwiftSuper};
        // The symbols text lacks only import_declaration.
        case Language::Scala: return QueryTexts{kScalaSymbols, kScalaSuper};
        // The symbols text holds the seven declaration patterns without the import pattern.
        case Language::Haskell: return QueryTexts{kHaskellSymbols, kHaskellSuper};
        // The symbols text lacks only the alias, import, use and require call pattern.
        case Language::Elixir: return QueryTexts{kElixirSymbols, kElixirSuper};
        // The symbols text lacks only the ns, require, use and import list pattern.
        case Language::Clojure: return QueryTexts{kClojureSymbols, kClojureSuper};
        // The symbols text lacks only open_module.
        case Language::OCaml: return QueryTexts{kOCamlSymbols, kOCamlSuper};
        // `function f()` gives @function f. `function M.new()` gives @method whose @name spans
        // `M.new`, and `function M:draw()` gives @method with @name `M:draw`. The symbols text has
        // these three patterns, and the super-query adds the require call.
        case Language::Lua: return QueryTexts{kLuaSymbols, kLuaSuper};
        // The symbols text holds both assignment forms and no library, require or source call
        // pattern.
        case Language::R: return QueryTexts{kRSymbols, kRSuper};
        // F# has no grammar and so no query texts.
        case Language::FSharp: return std::nullopt;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer of 22 or
    // more.
    return std::nullopt;
}

}  // namespace tarvelline::parser
