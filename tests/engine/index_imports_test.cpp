#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/import_extraction.hpp"

using namespace tarvelline::index;

namespace {

struct Expected {
    std::string source;
    std::uint32_t line;
    bool external;
};

struct ImportCase {
    const char* what;
    IndexLanguage language;
    std::string text;
    std::vector<Expected> imports;
};

void expect_imports(const ImportCase& c) {
    SCOPED_TRACE(c.what);
    const std::vector<Import> got = extract_imports(c.text, c.language);
    ASSERT_EQ(got.size(), c.imports.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].source, c.imports[i].source);
        EXPECT_EQ(got[i].span.start_line, c.imports[i].line);
        EXPECT_EQ(got[i].span.end_line, c.imports[i].line);
        EXPECT_EQ(got[i].span.start_col, 0);
        EXPECT_EQ(got[i].span.end_col, 0);
        EXPECT_EQ(got[i].is_external, c.imports[i].external);
        EXPECT_FALSE(got[i].resolved_file.has_value());
        EXPECT_TRUE(got[i].items.empty());
    }
}

constexpr auto Py = IndexLanguage::Python;
constexpr auto Rs = IndexLanguage::Rust;
constexpr auto Js = IndexLanguage::JavaScript;
constexpr auto Ts = IndexLanguage::TypeScript;
constexpr auto Go = IndexLanguage::Go;
constexpr auto Java = IndexLanguage::Java;

TEST(ImportExtraction, PerLanguageTable) {
    const ImportCase cases[] = {
        {"python import list keeps the comma", Py, "import os, sys\n", {{"os,", 1, false}}},
        {"python dotted import with alias", Py, "import os.path as p\n", {{"os.path", 1, false}}},
        {"python relative from", Py, "from . import x\n", {{".", 1, false}}},
        {"python indented, both patterns, repeats kept", Py,
         "x = 1\n  import os\nfrom a.b import c\nimport os\n",
         {{"os", 2, false}, {"a.b", 3, false}, {"os", 4, false}}},
        {"python needs the word at the line start", Py, "y = 'import os'\n#import z\n", {}},
        {"rust use", Rs, "use std::io;\n", {{"std::io", 1, false}}},
        {"rust group", Rs, "use std::{io, fmt};\n", {{"std::{io, fmt}", 1, false}}},
        {"rust multi-line use gives nothing", Rs, "use std::{\n    io,\n};\n", {}},
        {"rust pub use gives nothing", Rs, "pub use crate::a;\n", {}},
        {"java import", Java, "package a;\nimport java.util.List;\n", {{"java.util.List", 2, false}}},
        {"java static import gives nothing", Java, "import static java.lang.Math.max;\n", {}},
        {"java unicode identifier", Java, "import com.\xC3\xA9t\xC3\xA9.Foo;\n", {{"com.\xC3\xA9t\xC3\xA9.Foo", 1, false}}},
        {"go single", Go, "import \"fmt\"\n", {{"fmt", 1, true}}},
        {"go single quotes", Go, "import 'fmt'\n", {{"fmt", 1, true}}},
        {"go alias", Go, "import f \"fmt\"\n", {{"fmt", 1, true}}},
        {"go block gives nothing", Go, "import (\n\t\"fmt\"\n\t\"os\"\n)\n", {}},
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
        {"typescript like javascript, absolute path", Ts, "import type { T } from '/abs/t'\n",
         {{"/abs/t", 1, false}}},
        {"external rule looks at the first byte", Ts, "const e = require('.env')\nimport q from 'srcx/q'\n",
         {{".env", 1, false}, {"srcx/q", 2, true}}},
        {"no line feed at the end", Py, "import last", {{"last", 1, false}}},
        {"crlf gives the same lines", Py, "x\r\nimport a\r\nfrom b import c\r\n", {{"a", 2, false}, {"b", 3, false}}},
        {"crlf javascript source keeps no carriage return", Js, "a\r\nimport x from 'y'\r\n", {{"y", 2, true}}},
        {"other languages give nothing", IndexLanguage::C, "#include <x>\nimport os\n", {}},
        {"ruby gives nothing", IndexLanguage::Ruby, "require 'json'\n", {}},
        {"unknown gives nothing", IndexLanguage::Unknown, "import os\n", {}},
        {"empty text", Py, "", {}},
    };
    for (const auto& c : cases) expect_imports(c);
}

TEST(ImportExtraction, UnicodeWhiteSpaceSeparates) {
    // U+3000 IDEOGRAPHIC SPACE and U+00A0 are white space to the patterns.
    expect_imports({"ideographic space", Py, "import\xE3\x80\x80os\n", {{"os", 1, false}}});
    expect_imports({"no-break space ends the source", Py, "import os\xC2\xA0x\n", {{"os", 1, false}}});
}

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
