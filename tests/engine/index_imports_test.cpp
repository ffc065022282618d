/*
 * Tests extract_imports by feeding source text and a language, then checking the ordered Import
 * records it returns and, when an ImportNames is passed, the name bindings and package it fills
 * in. Table cases go through expect_imports, which compares each record field by field. Other
 * tests cover Unicode white space, bounds on hostile Rust use trees and unclosed Python
 * statements, a very large JavaScript text, the per-binding output (flattened to strings by
 * written), and Java package declarations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/import_extraction.hpp"

using namespace tarvelline::index;

namespace {

// One expected record: line is 1-based, and items lists the names a Python from-import takes; it
// defaults to empty, so most table rows give only three fields.
struct Expected {
    std::string source;
    std::uint32_t line;
    bool external;
    std::vector<std::string> items = {};
};

// One table row: what labels failures through SCOPED_TRACE, and imports must match the extracted
// records in order.
struct ImportCase {
    const char* what;
    IndexLanguage language;
    std::string text;
    std::vector<Expected> imports;
};

// Checks every field of every record, so a case fails on an extra, missing or reordered record as
// well as on a wrong value.
void expect_imports(const ImportCase& c) {
    SCOPED_TRACE(c.what);
    const std::vector<Import> got = extract_imports(c.text, c.language);
    // ASSERT rather than EXPECT, so the loop below never indexes past the end of either vector
    // when the counts differ.
    ASSERT_EQ(got.size(), c.imports.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].source, c.imports[i].source);
        // Start and end line must both equal the one expected line: "from ..pkg import (" spread
        // over four lines still yields start_line 1 and end_line 1.
        EXPECT_EQ(got[i].span.start_line, c.imports[i].line);
        EXPECT_EQ(got[i].span.end_line, c.imports[i].line);
        // Columns are never filled in by extraction; every record is expected to carry 0 for both.
        EXPECT_EQ(got[i].span.start_col, 0);
        EXPECT_EQ(got[i].span.end_col, 0);
        EXPECT_EQ(got[i].is_external, c.imports[i].external);
        // Extraction alone resolves nothing, so no record may name a file.
        EXPECT_FALSE(got[i].resolved_file.has_value());
        EXPECT_EQ(got[i].items, c.imports[i].items);
    }
}

// Short aliases keep each table row on one or two lines.
constexpr auto Py = IndexLanguage::Python;
constexpr auto Rs = IndexLanguage::Rust;
constexpr auto Js = IndexLanguage::JavaScript;
constexpr auto Ts = IndexLanguage::TypeScript;
constexpr auto Go = IndexLanguage::Go;
constexpr auto Java = IndexLanguage::Java;

// JS/TS externality in these rows: sources starting with '.', '/' or "src/" are internal, while
// "srcx/q" and bare package names are external; every Go path is external, and no Python, Rust or
// Java record here is.
TEST(ImportExtraction, PerLanguageTable) {
    // A JavaScript source seen twice gives one record at its first line, even across import,
    // export and dynamic forms.
    const ImportCase cases[] = {
        {"python import list gives one record per module", Py, "import os, sys as s ,x.y # z, w\n",
         {{"os", 1, false}, {"sys", 1, false}, {"x.y", 1, false}}},
        {"python semicolon ends the list", Py, "import a; b = 1\n", {{"a", 1, false}}},
        {"python dotted import with alias", Py, "import os.path as p\n", {{"os.path", 1, false}}},
        {"python relative from keeps the names", Py, "from . import x as y, z\n", {{".", 1, false, {"x", "z"}}}},
        {"python parenthesised names over lines", Py,
         "from ..pkg import (\n    a,  # first\n    b as c,\n)\nimport d\n",
         {{"..pkg", 1, false, {"a", "b"}}, {"d", 5, false}}},
        {"python names continued by backslash", Py, "from m import a, \\\n    b\nimport c\n",
         {{"m", 1, false, {"a", "b"}}, {"c", 3, false}}},
        {"python star import names nothing", Py, "from m import *\n", {{"m", 1, false}}},
        {"python unclosed parenthesis keeps its line", Py, "from m import (a,\nimport b\n",
         {{"m", 1, false, {"a"}}, {"b", 2, false}}},
        {"python indented, both patterns, repeats kept", Py,
         "x = 1\n  import os\nfrom a.b import c\nimport os\n",
         {{"os", 2, false}, {"a.b", 3, false, {"c"}}, {"os", 4, false}}},
        {"python needs the word at the line start", Py, "y = 'import os'\n#import z\n", {}},
        {"rust use", Rs, "use std::io;\n", {{"std::io", 1, false}}},
        {"rust group gives one record per path", Rs, "use std::{io, fmt};\n", {{"std::io", 1, false}, {"std::fmt", 1, false}}},
        {"rust nested group over lines, self, alias, glob and comment", Rs,
         "use crate::{\n    a::{self, B as C},\n    // d::E,\n    f::*,\n};\nuse g;\n",
         {{"crate::a", 1, false}, {"crate::a::B", 1, false}, {"crate::f::*", 1, false}, {"g", 6, false}}},
        {"rust pub and pub(crate) use", Rs, "pub use crate::a;\n  pub(crate) use super::b::C;\n",
         {{"crate::a", 1, false}, {"super::b::C", 2, false}}},
        {"rust blanks around the separator", Rs, "use std :: io;\n", {{"std::io", 1, false}}},
        {"rust prose is no use tree", Rs, "/*\nuse of the API;\nuse (x);\n*/\nuse a;\n", {{"a", 5, false}}},
        {"rust use without a semicolon gives nothing", Rs, "use a\n", {}},
        {"java import", Java, "package a;\nimport java.util.List;\n", {{"java.util.List", 2, false}}},
        {"java static imports: a member, all of a type's", Java,
         "import static java.lang.Math.max;\nimport  static a.B.* ;\n",
         {{"java.lang.Math.max", 1, false}, {"a.B.*", 2, false}}},
        {"java wildcard keeps its star", Java, "import java.util.*;\nimport java.io.File;\n",
         {{"java.util.*", 1, false}, {"java.io.File", 2, false}}},
        {"java: a star alone or without a semicolon is no import", Java, "import *;\nimport a.*\n", {}},
        {"java unicode identifier", Java, "import com.\xC3\xA9t\xC3\xA9.Foo;\n", {{"com.\xC3\xA9t\xC3\xA9.Foo", 1, false}}},
        {"go single", Go, "import \"fmt\"\n", {{"fmt", 1, true}}},
        {"go single quotes", Go, "import 'fmt'\n", {{"fmt", 1, true}}},
        {"go alias", Go, "import f \"fmt\"\n", {{"fmt", 1, true}}},
        {"go block gives each path", Go, "import (\n\t\"fmt\"\n\tf \"os\"\n\t// \"no\"\n\t_ `x/y`)\nimport \"z\"\n",
         {{"fmt", 2, true}, {"os", 3, true}, {"x/y", 5, true}, {"z", 6, true}}},
        {"go unclosed block runs to the end", Go, "import (\n\t\"fmt\"\n", {{"fmt", 2, true}}},
        {"go one-line block", Go, "import (\"fmt\")\n", {{"fmt", 1, true}}},
        {"go after a comment marker", Go, "// import \"x/y\"\n", {{"x/y", 1, true}}},
        {"js default import, whole-text pass skips it", Js, "import React from 'react'\n", {{"react", 1, true}}},
        {"js relative import", Js, "import x from './x'\n", {{"./x", 1, false}}},
        {"js require under src", Js, "const m = require('src/m')\n", {{"src/m", 1, false}}},
        {"js import and require on one line", Js, "import a from 'a'; const b = require(\"b\")\n",
         {{"a", 1, true}, {"b", 1, true}}},
        {"js multi-line import takes the line of its source", Js,
         "import {\n  a,\n  b,\n} from './mod'\nconst z = 1\n", {{"./mod", 4, false}}},
        {"js same source twice gives one record", Js, "import a from './a'\nimport b from './a'\n",
         {{"./a", 1, false}}},
        {"re-exports of every form", Ts,
         "export { w } from './a'\nexport * from \"./c\"\nexport * as ns from './d'\n"
         "export type { T } from './t'\nexport {default as x}from'./x';\n",
         {{"./a", 1, false}, {"./c", 2, false}, {"./d", 3, false}, {"./t", 4, false}, {"./x", 5, false}}},
        {"a re-export over several lines takes the line of its source", Js,
         "export {\n  a,\n  b as c,\n} from './mod'\n", {{"./mod", 4, false}}},
        {"bare and dynamic imports", Js,
         "import './polyfill';\n  import \"side\"\nconst m = await import('./lazy');\nload(import ( \"pkg\" ))\n",
         {{"./polyfill", 1, false}, {"side", 2, true}, {"./lazy", 3, false}, {"pkg", 4, true}}},
        {"exports without a source, computed imports and words in strings give nothing", Js,
         "export { a, b }\nexport const from = 'x'\nimport(name)\nimport(`./t`)\nx = 'import \"y\"'\n", {}},
        {"one record per source across the forms", Js,
         "import a from './a'\nexport * from './a'\nimport('./a')\n", {{"./a", 1, false}}},
        {"typescript like javascript, absolute path", Ts, "import type { T } from '/abs/t'\n",
         {{"/abs/t", 1, false}}},
        {"external rule looks at the first byte", Ts, "const e = require('.env')\nimport q from 'srcx/q'\n",
         {{".env", 1, false}, {"srcx/q", 2, true}}},
        {"no line feed at the end", Py, "import last", {{"last", 1, false}}},
        {"crlf gives the same lines", Py, "x\r\nimport a\r\nfrom b import c\r\n", {{"a", 2, false}, {"b", 3, false, {"c"}}}},
        {"crlf multi-line statements", Rs, "use a::{\r\n  b,\r\n};\r\nuse c;\r\n", {{"a::b", 1, false}, {"c", 4, false}}},
        {"crlf javascript source keeps no carriage return", Js, "a\r\nimport x from 'y'\r\n", {{"y", 2, true}}},
        {"other languages give nothing", IndexLanguage::C, "#include <x>\nimport os\n", {}},
        {"ruby gives nothing", IndexLanguage::Ruby, "require 'json'\n", {}},
        {"unknown gives nothing", IndexLanguage::Unknown, "import os\n", {}},
        {"empty text", Py, "", {}},
    };
    // Cases run in order, and each failure is labelled with its row's text.
    for (const auto& c : cases) expect_imports(c);
}

// U+3000 between "import" and "os" still separates the keyword from the module name.
TEST(ImportExtraction, UnicodeWhiteSpaceSeparates) {
    // U+3000 IDEOGRAPHIC SPACE and U+00A0 are white space to the patterns.
    expect_imports({"ideographic space", Py, "import\xE3\x80\x80os\n", {{"os", 1, false}}});
    // The no-break space ends the module name, so the "x" after it is not part of the source.
    expect_imports({"no-break space ends the source", Py, "import os\xC2\xA0x\n", {{"os", 1, false}}});
}

// A hundred nested braces give no records at all, rather than a partial list.
TEST(ImportExtraction, HostileUseTreesAreBounded) {
    // Nesting deeper than a use tree has, or a tree that would expand past
    // its bound, gives nothing instead of a huge list.
    expect_imports({"deep", Rs, "use " + std::string(100, '{') + "a" + std::string(100, '}') + ";\n", {}});
    // Each of the 20 groups adds a 1500-byte segment, so every leaf path would exceed 30,000 bytes
    // and the 15,000 leaves would need hundreds of megabytes if expanded.
    std::string wide = "use a::";
    for (int i = 0; i < 20; ++i) wide += "{" + std::string(1500, 'b') + "::";
    for (int i = 0; i < 15000; ++i) wide += "c,";
    wide += std::string(21, '}') + ";\n";
    // The bound rejects the whole statement, so the result is empty.
    EXPECT_TRUE(extract_imports(wide, Rs).empty());
    // Many unclosed statements stay linear.
    std::string open;
    // Each repetition adds a Python from-import whose parenthesis never closes, followed by a
    // non-Python "use x" line.
    for (int i = 0; i < 20000; ++i) open += "from m import (a,\nuse x\n";
    // One record per from line (20,000 in all) shows each open parenthesis stops at the next
    // statement instead of swallowing the rest of the text.
    EXPECT_EQ(extract_imports(open, Py).size(), 20000u);
}

// Expects exactly one record, found through the whole-text pass that matches an import with a from
// clause far below it.
TEST(ImportExtraction, LargeTextsStayLinear) {
    // An opening "import" with no closing "from" ahead of a huge body must not
    // make the whole-text search slow (the engine runs in linear time).
    std::string text = "import {\n";
    for (int i = 0; i < 200000; ++i) text += "  value_" + std::to_string(i) + ",\n";
    text += "} from './big'\n";
    const auto imports = extract_imports(text, Js);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].source, "./big");
    EXPECT_EQ(imports[0].span.start_line, 200002u);
}

}  // namespace

namespace {

// "name@import", "name@import.item" or "name@import=imported" per binding,
// and the Go package name.
struct BindingCase {
    const char* what;
    IndexLanguage language;
    std::string text;
    // Bindings are compared as a whole list, in the order extraction writes them.
    std::vector<std::string> bindings;
    // Empty unless the text declares a package that extraction reports (Go here).
    std::string package = {};
};

std::vector<std::string> written(const ImportNames& names) {
    std::vector<std::string> out;
    for (const ImportBinding& b : names.bindings) {
        std::string entry = b.name;
        entry.append("@").append(std::to_string(b.import));
        if (b.item != ImportBinding::kWholeModule) entry.append(".").append(std::to_string(b.item));
        if (!b.imported.empty()) entry.append("=").append(b.imported);
        out.push_back(entry);
    }
    return out;
}

}  // namespace

// Import indices count records, not statements: "use std::{io::{self as std_io, Read}, fs::File as
// StdFile}" yields std::io (1), std::io::Read (2) and std::fs::File (3), so StdFile is "@3".
TEST(ImportExtraction, BindingsOfEachForm) {
    // Only plain or flat-destructured require assignments bind; calls, members, nested patterns
    // and module.exports bind nothing. Unaliased named imports still carry their imported name
    // ("x@2=x"), and "as _" in Rust binds nothing.
    const BindingCase cases[] = {
        {"Python import as", IndexLanguage::Python, "import a.b as c, d\n", {"c@0", "d@1"}},
        {"Python import of a path binds its head and the path", IndexLanguage::Python, "import a.b.c\n",
         {"a@0", "a.b.c@0"}},
        {"Python from import, aliased or not", IndexLanguage::Python,
         "from pkg import (helpers as h,\n    util)\nfrom . import *\n", {"h@0.0", "util@0.1"}},
        {"JavaScript default and namespace", IndexLanguage::JavaScript,
         "import d, * as ns from './u';\nimport * as m from \"./m\";\nimport e, { x } from './e';\n",
         {"d@0", "ns@0", "m@1", "e@2", "x@2=x"}},
        {"JavaScript named imports, aliased or not", IndexLanguage::JavaScript,
         "import { a } from './a';\nimport { baseParse as parse, warn } from '../src/parser';\n", {"a@0=a", "parse@1=baseParse", "warn@1=warn"}},
        {"JavaScript names that bind nothing", IndexLanguage::JavaScript,
         "import type T from './t';\nimport type { U } from './u';\nimport { type V, default as W, \"x y\" as Z } from './v';\n"
         "import './side';\nexport * as n from './n';\nexport { a as b } from './a';\n", {}},
        {"JavaScript import over several lines", IndexLanguage::JavaScript,
         "import d, {\n  a, // the first\n  b as c,\n} from './d';\n", {"a@0=a", "c@0=b", "d@0"}},
        {"JavaScript require forms", IndexLanguage::JavaScript,
         "const r = require('./r');\nvar a = 1, s = require('./s');\nt = require('./t')\n"
         "const { x: y, z } = require('./x');\nvar c = require('./c')();\nvar p = require('./p').q;\n"
         "module.exports = require('./m');\nconst { n: { o } } = require('./n');\nf({ q } = require('./q'));\n",
         {"r@0", "s@1", "t@2", "y@3=x", "z@3=z"}},
        {"Rust use as", IndexLanguage::Rust,
         "use crate::parser::base_parse as parse;\nuse std::{io::{self as std_io, Read}, fs::File as StdFile};\n"
         "use a::b as _;\n",
         {"parse@0=base_parse", "std_io@1=io", "StdFile@3=File"}},
        {"JavaScript a second require of a seen source binds its record", IndexLanguage::JavaScript,
         "const a = require('./u');\nconst b = require('./u');\n", {"a@0", "b@0"}},
        {"TypeScript import = require", IndexLanguage::TypeScript, "import u = require('./u');\n", {"u@0"}},
        {"Go single and grouped imports", IndexLanguage::Go,
         "// Package x.\npackage x\n\nimport f \"a/pkg\"\nimport (\n\t\"fmt\"\n\t_ \"a/side\"\n\t. \"a/dot\"\n"
         "\tyaml \"gopkg.in/yaml.v3\"\n)\n",
         {"f@0", "_@2", ".@3", "yaml@4"}, "x"},
    };
    for (const BindingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ImportNames names;
        // Passing an ImportNames makes extraction fill bindings and package alongside the records.
        const std::vector<Import> with_names = extract_imports(c.text, c.language, &names);
        EXPECT_EQ(written(names), c.bindings);
        EXPECT_EQ(names.package, c.package);
        // Reading the bindings leaves the records as they are.
        EXPECT_EQ(with_names, extract_imports(c.text, c.language));
    }
}

// A Java package is reported only when "package" is a whole word followed by a complete dotted
// name and a semicolon, with comments and blanks allowed around it.
TEST(ImportExtraction, JavaPackageDeclaration) {
    const struct {
        const char* what;
        std::string text;
        std::string package;
    } cases[] = {
        {"after a licence comment", "/*\n * The package x of y.\n */\npackage org.acme.util;\n\nimport java.util.List;\n",
         "org.acme.util"},
        {"blanks and a trailing comment", "\tpackage  a.b ; // the package\r\n", "a.b"},
        {"no package: the unnamed one", "import java.util.List;\nclass A {}\n", ""},
        {"a line without its semicolon is none", "package a.b\nclass A {}\n", ""},
        {"a word beginning with package is none", "packages a;\n", ""},
        {"a name cut at a dot is none", "package a.;\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportNames names;
        // The returned records are not checked here; only the package field is.
        extract_imports(c.text, IndexLanguage::Java, &names);
        EXPECT_EQ(names.package, c.package);
    }
    // Only Java and Go files have a package here.
    ImportNames kotlin;
    // A Kotlin package line fills nothing: "package a.b" gives an empty package.
    extract_imports("package a.b\n", IndexLanguage::Kotlin, &kotlin);
    EXPECT_EQ(kotlin.package, "");
}
