/*
 * Maps each Language to the entry point its tree-sitter package exports and passes that grammar
 * through guarded_grammar, so every caller gets the guarded copy rather than the package's own. A
 * language whose grammar is null, F# here, stays null.
 */
#include "parser/grammars.hpp"

#include <tree_sitter/api.h>

#include "parser/guarded_grammar.hpp"

extern "C" {
// Each package's C entry point, declared with C linkage so the names match the symbols the
// packages export.
const TSLanguage* tree_sitter_python(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_go(void);
const TSLanguage* tree_sitter_java(void);
const TSLanguage* tree_sitter_c(void);
const TSLanguage* tree_sitter_cpp(void);
const TSLanguage* tree_sitter_c_sharp(void);
const TSLanguage* tree_sitter_ruby(void);
const TSLanguage* tree_sitter_bash(void);
const TSLanguage* tree_sitter_php(void);
const TSLanguage* tree_sitter_kotlin(void);
const TSLanguage* tree_sitter_swift(void);
const TSLanguage* tree_sitter_scala(void);
const TSLanguage* tree_sitter_haskell(void);
const TSLanguage* tree_sitter_elixir(void);
const TSLanguage* tree_sitter_clojure(void);
const TSLanguage* tree_sitter_ocaml(void);
const TSLanguage* tree_sitter_lua(void);
const TSLanguage* tree_sitter_r(void);
}

namespace tarvelline::parser {
namespace {

// The grammar as the package builds it, unguarded; only grammar_for should hand it out, after
// guarding.
const TSLanguage* generated_grammar(Language language) {
    switch (language) {
        case Language::Python: return tree_sitter_python();
        case Language::JavaScript: return tree_sitter_javascript();  // with JSX
        case Language::TypeScript: return tree_sitter_typescript();  // not the TSX grammar
        case Language::Rust: return tree_sitter_rust();
        case Language::Go: return tree_sitter_go();
        case Language::Java: return tree_sitter_java();
        case Language::C: return tree_sitter_c();
        case Language::Cpp: return tree_sitter_cpp();
        case Language::CSharp: return tree_sitter_c_sharp();
        case Language::Ruby: return tree_sitter_ruby();
        case Language::Bash: return tree_sitter_bash();
        case Language::PHP: return tree_sitter_php();  // full grammar, text outside the tags included
        case Language::Kotlin: return tree_sitter_kotlin();
        case Language::Swift: return tree_sitter_swift();
        case Language::Scala: return tree_sitter_scala();
        case Language::Haskell: return tree_sitter_haskell();
        case Language::Elixir: return tree_sitter_elixir();
        case Language::Clojure: return tree_sitter_clojure();
        case Language::OCaml: return tree_sitter_ocaml();  // implementation grammar (.ml)
        // With no grammar, guarded_grammar returns null too, so grammar_for reports F# as
        // unparseable.
        case Language::FSharp: return nullptr;
        case Language::Lua: return tree_sitter_lua();
        case Language::R: return tree_sitter_r();
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return nullptr;
}

}  // namespace

// The guarded copy is built on the first call for a language, and each later call returns that
// same pointer.
const TSLanguage* grammar_for(Language language) { return guarded_grammar(language, generated_grammar(language)); }

}  // namespace tarvelline::parser
