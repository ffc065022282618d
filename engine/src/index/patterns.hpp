#pragma once

namespace re2 {
class RE2;
}

namespace tarvelline::index {

// The import patterns, each compiled on first use and kept for the life of
// the process; concurrent searches on one pattern are safe. Each has exactly
// one capturing group, the import's source. Classes follow Unicode: \s is
// White_Space and \w the Unicode word characters, as written out in
// patterns.cpp. A pattern that fails to compile throws
// std::logic_error("<NAME>: invalid regex pattern: <description>"), an
// internal fault that no input can cause.
const re2::RE2& RUST_USE();             // ^\s*(?:pub(?:\s*\([^)]*\))?\s+)?use\s+(\S)  (the tree's first character)
const re2::RE2& PYTHON_IMPORT();        // ^\s*import\s+(\S+)
const re2::RE2& PYTHON_FROM_IMPORT();   // ^\s*from\s+(\S+)\s+import
const re2::RE2& JS_IMPORT();            // import\s+.*\s+from\s+['"]([^'"]+)['"]
const re2::RE2& JS_REQUIRE();           // require\s*\(\s*['"]([^'"]+)['"]\s*\)
const re2::RE2& JS_IMPORT_MULTILINE();  // (?s)import\s+.*?\s+from\s+['"]([^'"]+)['"]
// A re-export: export * from, export * as ns from, export { a, b as c } from
// (the braces may span lines), each also after TypeScript's "type".
const re2::RE2& JS_EXPORT_FROM();       // export\s*(?:type\s*)?(?:\*(?:\s*as\s+[\w$]+)?|\{[^}]*\})\s*from\s*['"]([^'"]+)['"]
const re2::RE2& JS_IMPORT_BARE();       // ^\s*import\s*['"]([^'"]+)['"]  (an import for its effects alone)
const re2::RE2& JS_IMPORT_DYNAMIC();    // import\s*\(\s*['"]([^'"]+)['"]\s*\)  (a dynamic import of a literal)
const re2::RE2& GO_IMPORT();            // import\s+(?:\(\s*)?(?:[\w.]+\s+)?["']([^"']+)["']
const re2::RE2& GO_IMPORT_BLOCK();      // ^\s*import\s*\(([^)]*)$  (a grouped import left open)
const re2::RE2& GO_BLOCK_PATH();        // ^\s*(?:[\w.]+\s+)?["'`]([^"'`]+)["'`]  (one line of the group)
const re2::RE2& JAVA_IMPORT();          // ^\s*import\s+([\w.]+);
const re2::RE2& JAVA_IMPORT_STATIC();   // ^\s*import\s+static\s+([\w.]+(?:\.\*)?)\s*;  (a member, or all of a type's)
const re2::RE2& JAVA_IMPORT_PACKAGE();  // ^\s*import\s+([\w.]+\.\*)\s*;  (every type of a package, or nested types)

}  // namespace tarvelline::index
