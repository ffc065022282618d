/*
 * Checks SymbolParser::parse_symbols from end to end: one fixture file per supported language is
 * parsed and reduced to kind, name and line span, then compared with an expected list. Further
 * tests cover Python method classification, empty and broken text, imports chosen by query
 * predicates, refused F#, the Unicode trimming and UTF-8 validation helpers, deep nesting on a
 * small stack and language setup counted per parser. fixture_cases is built once and shared by the
 * per-language test and the last test, which cuts and corrupts the same files and parses them as
 * every language. Most tests reuse one parser for several calls, so state kept between calls is
 * exercised too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "parser/symbol_parser.hpp"
#include "small_stack.hpp"

namespace tarvelline::parser {
namespace {

// The only fields the expected lists pin down; lines are 1-based, and the last test checks
// start_line is at least 1.
struct Expected {
    model::SymbolKind kind;
    std::string name;
    std::uint32_t start_line;
    std::uint32_t end_line;

    // Field-by-field equality lets whole vectors of summaries be compared with EXPECT_EQ.
    bool operator==(const Expected&) const = default;
};

// Prints the kind through symbol_kind_name, so a mismatch shows readable tuples instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Expected& e) {
    return os << "{" << model::symbol_kind_name(e.kind) << ", \"" << e.name << "\", " << e.start_line << ", " << e.end_line
              << "}";
}

// Drops every other symbol field and keeps the parser's order, which the expected lists rely on.
std::vector<Expected> summarize(const std::vector<model::Symbol>& symbols) {
    std::vector<Expected> out;
    for (const model::Symbol& s : symbols) out.push_back({s.kind, s.name, s.start_line, s.end_line});
    return out;
}

// Binary mode keeps the bytes as stored, line breaks included, so line numbers match the file; a
// missing file yields an empty string, which OneFixturePerLanguage rejects before parsing.
std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(TARVELLINE_SOURCE_DIR) + "/tests/engine/fixtures/parser/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The streamed error text is only evaluated when the check fails, so error() is read only on a
// failed result; a failure returns an empty summary.
std::vector<Expected> parse_summary(SymbolParser& parser, std::string_view text, Language language) {
    auto result = parser.parse_symbols(text, language);
    EXPECT_TRUE(result.ok()) << result.error().text;
    return result.ok() ? summarize(result.value()) : std::vector<Expected>{};
}

using K = model::SymbolKind;

struct FixtureCase {
    Language language;
    std::string file;
    std::vector<Expected> symbols;
};

// One small file per language; the comments name the behaviour each pins down.
const std::vector<FixtureCase>& fixture_cases() {
    // Function-local static, built on first use and shared by both tests that read the fixtures.
    static const std::vector<FixtureCase> cases = {
        // A method, decorated or not, is one Method with its own lines (a
        // decorated one from its def line). Imports are whole statements.
        {Language::Python, "sample.py",
         {{K::Import, "import os", 1, 1}, {K::Import, "from typing import List", 2, 2},
          {K::Class, "Greeter", 4, 10}, {K::Method, "greet", 5, 6}, {K::Method, "make", 9, 10},
          {K::Function, "main", 12, 13}}},
        {Language::JavaScript, "sample.js",
         {{K::Import, "import { readFile } from \"fs\";", 1, 1}, {K::Function, "load", 3, 5},
          {K::Class, "Store", 7, 11}, {K::Method, "get", 8, 10}, {K::Function, "double", 13, 13}}},
        // export const f = () => 1 yields f twice (export statement and declaration);
        // an export list yields nothing.
        {Language::TypeScript, "sample.ts",
         {{K::Import, "import { A } from \"./a\";", 1, 1}, {K::Function, "f", 3, 3}, {K::Function, "f", 3, 3},
          {K::Interface, "Shape", 5, 7}, {K::Enum, "Color", 9, 9}, {K::Struct, "Id", 11, 11},
          {K::Class, "Box", 13, 15}, {K::Method, "area", 14, 14}, {K::Function, "helper", 17, 17}}},
        {Language::Rust, "sample.rs",
         {{K::Import, "use std::collections::HashMap;", 1, 1}, {K::Struct, "Point", 3, 5},
          {K::Enum, "Shape", 7, 9}, {K::Trait, "Draw", 11, 13}, {K::Function, "main", 15, 17}}},
        {Language::Go, "sample.go",
         {{K::Import, "import \"fmt\"", 3, 3}, {K::Struct, "Point", 5, 7}, {K::Interface, "Shape", 9, 11},
          {K::Method, "Area", 13, 15}, {K::Function, "main", 17, 19}}},
        {Language::Java, "Sample.java",
         {{K::Import, "import java.util.List;", 1, 1}, {K::Class, "Sample", 3, 6}, {K::Method, "run", 4, 5},
          {K::Interface, "Runner", 8, 10}, {K::Method, "run", 9, 9}, {K::Enum, "Mode", 12, 12}}},
        // An include ends after its line break: end_line is the next line, the name is trimmed.
        {Language::C, "sample.c",
         {{K::Import, "#include <stdio.h>", 1, 2}, {K::Import, "#include \"local.h\"", 2, 3},
          {K::Struct, "point", 4, 6}, {K::Enum, "color", 8, 8}, {K::Function, "add", 10, 12}}},
        {Language::Cpp, "sample.cc",
         {{K::Import, "#include <vector>", 1, 2}, {K::Class, "Widget", 3, 6}, {K::Struct, "Pair", 8, 10},
          {K::Enum, "Kind", 12, 12}, {K::Function, "twice", 14, 16}}},
        {Language::CSharp, "sample.cs",
         {{K::Import, "using System;", 1, 1}, {K::Interface, "IShape", 4, 6}, {K::Method, "Area", 5, 5},
          {K::Struct, "Point", 8, 10}, {K::Enum, "Color", 12, 12}, {K::Class, "Circle", 14, 16},
          {K::Method, "Area", 15, 15}}},
        // require and require_relative are imports, load is not.
        {Language::Ruby, "sample.rb",
         {{K::Import, "require 'json'", 1, 1}, {K::Import, "require_relative 'helper'", 2, 2},
          {K::Class, "Tools", 5, 11}, {K::Class, "Runner", 6, 10}, {K::Function, "run", 7, 9}}},
        // source and . are imports, a command named sourced is not.
        {Language::Bash, "sample.sh",
         {{K::Import, "source lib.sh", 2, 2}, {K::Import, ". ./env.sh", 3, 3}, {K::Function, "greet", 6, 8},
          {K::Function, "setup", 10, 12}}},
        {Language::PHP, "sample.php",
         {{K::Import, "use App\\Models\\User;", 2, 2}, {K::Interface, "Shape", 4, 6}, {K::Method, "area", 5, 5},
          {K::Trait, "Loggable", 8, 10}, {K::Method, "log", 9, 9}, {K::Class, "Circle", 12, 14},
          {K::Method, "area", 13, 13}, {K::Function, "helper", 16, 18}}},
        // interface Shape is a class_declaration with an "interface" keyword.
        {Language::Kotlin, "sample.kt",
         {{K::Import, "import kotlin.math.max", 1, 1}, {K::Interface, "Shape", 3, 5}, {K::Function, "area", 4, 4},
          {K::Class, "Box", 7, 9}, {K::Function, "area", 8, 8}, {K::Class, "Registry", 11, 12},
          {K::Function, "main", 14, 16}}},
        // class, struct and enum share one node type, told apart by the declaration kind.
        {Language::Swift, "sample.swift",
         {{K::Import, "import Foundation", 1, 1}, {K::Interface, "Shape", 3, 5}, {K::Struct, "Point", 7, 9},
          {K::Enum, "Direction", 11, 13}, {K::Class, "Circle", 15, 17}, {K::Function, "area", 16, 16}}},
        {Language::Scala, "sample.scala",
         {{K::Import, "import scala.collection.mutable", 1, 1}, {K::Trait, "Shape", 3, 5},
          {K::Class, "Circle", 7, 9}, {K::Function, "area", 8, 8}, {K::Class, "Main", 11, 13},
          {K::Function, "main", 12, 12}}},
        // Signatures and equations are both functions; newtype and type are structs, data an enum.
        {Language::Haskell, "sample.hs",
         {{K::Import, "import Data.List (sort)", 3, 3}, {K::Struct, "Age", 5, 5}, {K::Struct, "Name", 7, 7},
          {K::Enum, "Color", 9, 9}, {K::Function, "double", 11, 11}, {K::Function, "double", 12, 12},
          {K::Function, "main", 14, 14}}},
        // defmodule is a class, def and defp functions, alias and import imports.
        {Language::Elixir, "sample.ex",
         {{K::Class, "Greeter", 1, 10}, {K::Import, "alias String.Chars", 2, 2}, {K::Import, "import Enum", 3, 3},
          {K::Function, "hello", 5, 7}, {K::Function, "secret", 9, 9}}},
        {Language::Clojure, "sample.clj",
         {{K::Import, "(ns demo.core\n  (:require [clojure.string :as str]))", 1, 2}, {K::Function, "greet", 4, 5},
          {K::Class, "Point", 7, 7}, {K::Class, "Shape", 9, 10}}},
        {Language::OCaml, "sample.ml",
         {{K::Import, "open Printf", 1, 1}, {K::Struct, "point", 3, 3}, {K::Class, "Util", 5, 7},
          {K::Function, "id", 6, 6}, {K::Function, "add", 9, 9}}},
        // require("json") is an import; dotted and colon names are methods.
        {Language::Lua, "sample.lua",
         {{K::Import, "require(\"json\")", 1, 1}, {K::Function, "greet", 3, 5}, {K::Method, "M.util", 7, 9},
          {K::Method, "M:method", 11, 12}}},
        // Functions assigned with <- and with =.
        {Language::R, "sample.R",
         {{K::Import, "library(stats)", 1, 1}, {K::Function, "add", 3, 5}, {K::Function, "mul", 7, 7},
          {K::Import, "source(\"helpers.R\")", 9, 9}}},
    };
    return cases;
}

TEST(ParserSymbols, OneFixturePerLanguage) {
    // One fixture for each language except F#, which has no grammar.
    ASSERT_EQ(fixture_cases().size(), kLanguageCount - 1);
    SymbolParser parser;
    for (const auto& c : fixture_cases()) {
        SCOPED_TRACE(c.file);
        const std::string text = read_fixture(c.file);
        ASSERT_FALSE(text.empty());
        auto result = parser.parse_symbols(text, c.language);
        ASSERT_TRUE(result.ok()) << result.error().text;
        EXPECT_EQ(summarize(result.value()), c.symbols);
        for (const model::Symbol& s : result.value()) {
            // Every freshly parsed symbol has no references and importance 0.5; imports are also
            // public and carry no signature, docstring, parent, base, calls or implemented names.
            EXPECT_EQ(s.references, 0u);
            EXPECT_EQ(s.importance, 0.5f);
            if (s.kind == model::SymbolKind::Import) {
                EXPECT_EQ(s.visibility, model::Visibility::Public);
                EXPECT_FALSE(s.signature || s.docstring || s.parent || s.extends);
                EXPECT_TRUE(s.calls.empty() && s.implements.empty());
            }
        }
    }
}

TEST(ParserSymbols, FSharpIsRefusedAndTheParserStaysUsable) {
    SymbolParser parser;
    // Refused twice to show that a refusal leaves the parser unchanged: F# is never registered,
    // and Python still parses afterwards.
    for (int i = 0; i < 2; ++i) {
        auto refused = parser.parse_symbols("let x = 1", Language::FSharp);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, ParseError::Kind::UnsupportedLanguage);
        EXPECT_EQ(refused.error().text, "F# not yet supported (no tree-sitter grammar available)");
        EXPECT_FALSE(parser.has_language(Language::FSharp));
    }
    EXPECT_EQ(parse_summary(parser, "def f():\n    pass\n", Language::Python),
              (std::vector<Expected>{{K::Function, "f", 1, 2}}));
    EXPECT_TRUE(parser.has_language(Language::Python));
}

// One Python definition gives one symbol: a method only in the body of its
// class itself, anything else a function.
TEST(ParserSymbols, PythonMethodsAndFunctions) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Expected> symbols;
    };
    const std::vector<Case> cases = {
        {"method and decorated method", "class C:\n    def a(self): pass\n    @property\n    def b(self): pass\n",
         {{K::Class, "C", 1, 4}, {K::Method, "a", 2, 2}, {K::Method, "b", 4, 4}}},
        {"a function nested in a method is a function", "class C:\n    def a(self):\n        def inner(): pass\n",
         {{K::Class, "C", 1, 3}, {K::Method, "a", 2, 3}, {K::Function, "inner", 3, 3}}},
        {"methods of a nested class and of a class in a function",
         "class O:\n    class I:\n        def a(self): pass\ndef f():\n    class L:\n        def b(self): pass\n",
         {{K::Class, "O", 1, 3}, {K::Class, "I", 2, 3}, {K::Method, "a", 3, 3}, {K::Function, "f", 4, 6},
          {K::Class, "L", 5, 6}, {K::Method, "b", 6, 6}}},
        {"a decorated function outside a class stays a function", "@cache\ndef f(): pass\n",
         {{K::Function, "f", 2, 2}}},
    };
    // One parser serves all cases, so state kept from a previous text must not change how the next
    // one is classified.
    SymbolParser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_summary(parser, c.text, Language::Python), c.symbols);
    }
}

TEST(ParserSymbols, EmptyAndBrokenTexts) {
    SymbolParser parser;
    // Empty text gives no symbols and is not an error.
    EXPECT_TRUE(parse_summary(parser, "", Language::Python).empty());
    EXPECT_TRUE(parse_summary(parser, "", Language::Rust).empty());
    // Syntax errors do not fail the parse; the rest of the tree still matches.
    EXPECT_EQ(parse_summary(parser, "def ok():\n    pass\n\ndef (((:\n", Language::Python),
              (std::vector<Expected>{{K::Function, "ok", 1, 2}}));
    // NUL bytes are ordinary text to the parser.
    EXPECT_EQ(parse_summary(parser, std::string("fn a() {}\n\0\0\nfn b() {}\n", 23), Language::Rust),
              (std::vector<Expected>{{K::Function, "a", 1, 1}, {K::Function, "b", 3, 3}}));
}

TEST(ParserSymbols, ImportThatIsNotUtf8IsDropped) {
    SymbolParser parser;
    // The first require's text is not UTF-8 and it has no name capture, so it yields nothing.
    EXPECT_EQ(parse_summary(parser, "require \"\xff\"\nrequire \"ok\"\n", Language::Ruby),
              (std::vector<Expected>{{K::Import, "require \"ok\"", 2, 2}}));
}

TEST(ParserSymbols, ImportNamesAreTrimmedOfUnicodeWhiteSpace) {
    struct Case {
        std::string_view in, out;
    };
    // Multi-byte White_Space characters are removed from both ends while the space inside "a b"
    // stays; all-white input and empty input both become empty.
    const std::vector<Case> cases = {
        {"#include <a.h>\n", "#include <a.h>"},
        {"\xc2\xa0\xe3\x80\x80 use x;\xe2\x80\xa8\r\n\t", "use x;"},
        {"\xc2\x85" "a b\xe2\x80\x8a", "a b"},
        {"\xe2\x80\x8b" "x", "\xe2\x80\x8b" "x"},  // ZERO WIDTH SPACE is not White_Space
        {" \t\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trim_white_space(c.in), c.out);
}

TEST(ParserSymbols, Utf8Validation) {
    // Valid inputs include empty text and ASCII longer than eight bytes as well as multi-byte
    // sequences; among the invalid inputs, one hides a cut-off sequence after eight ASCII bytes,
    // so the check covers bad bytes found past a run of plain text.
    for (std::string_view valid : {"", "plain ascii text longer than eight", "\xc3\xa9", "\xe2\x82\xac",
                                   "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"}) {
        EXPECT_TRUE(text::is_valid_utf8(valid)) << valid;
    }
    for (std::string_view invalid : {"\xff", "\xc0\xaf", "\xc3", "abcdefgh\xe2\x82", "\xed\xa0\x80",
                                     "\xf4\x90\x80\x80", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\x80"}) {
        EXPECT_FALSE(text::is_valid_utf8(invalid)) << invalid;
    }
}

TEST(ParserSymbols, PredicatesSelectImports) {
    SymbolParser parser;
    // Elixir imports are chosen by the call's name: alias, use, require and import qualify, while
    // defstruct yields nothing.
    EXPECT_EQ(parse_summary(parser, "alias A.B\nuse C\nrequire D\nimport E\ndefstruct x: 1\n", Language::Elixir),
              (std::vector<Expected>{{K::Import, "alias A.B", 1, 1}, {K::Import, "use C", 2, 2},
                                     {K::Import, "require D", 3, 3}, {K::Import, "import E", 4, 4}}));
    // In Clojure defn- and defmacro count as functions, but an unknown defx form yields nothing.
    EXPECT_EQ(parse_summary(parser, "(require 'a)\n(defn- f [] 1)\n(defmacro m [] 1)\n(defx g [] 1)\n",
                            Language::Clojure),
              (std::vector<Expected>{{K::Import, "(require 'a)", 1, 1}, {K::Function, "f", 2, 2},
                                     {K::Function, "m", 3, 3}}));
    // Names must match exactly: requirex in Lua and libraryx in R are not imports, though they
    // begin with an import name.
    EXPECT_EQ(parse_summary(parser, "local a = require(\"a\")\nlocal b = requirex(\"b\")\n", Language::Lua),
              (std::vector<Expected>{{K::Import, "require(\"a\")", 1, 1}}));
    EXPECT_EQ(parse_summary(parser, "require(x)\nlibraryx(y)\n", Language::R),
              (std::vector<Expected>{{K::Import, "require(x)", 1, 1}}));
}

TEST(ParserSymbols, DeeplyNestedTextDoesNotExhaustTheStack) {
    // Fifty thousand nested brackets inside JavaScript and Python text, parsed on a small stack;
    // the run finishes only if parsing and extraction do not use stack in proportion to nesting
    // depth.
    const std::size_t depth = 50000;
    const std::string js = "function f() {" + std::string(depth, '{') + std::string(depth, '}') + "}\n";
    const std::string py = "x = " + std::string(depth, '[') + std::string(depth, ']') + "\ndef g():\n    pass\n";
    std::vector<Expected> js_symbols, py_symbols;
    run_with_small_stack([&] {
        SymbolParser parser;
        js_symbols = summarize(parser.parse_symbols(js, Language::JavaScript).value());
        py_symbols = summarize(parser.parse_symbols(py, Language::Python).value());
    });
    EXPECT_EQ(js_symbols, (std::vector<Expected>{{K::Function, "f", 1, 1}}));
    EXPECT_EQ(py_symbols, (std::vector<Expected>{{K::Function, "g", 2, 3}}));
}

TEST(ParserSymbols, LanguagesAreSetUpOncePerParser) {
    SymbolParser parser;
    // The setup counter is process-wide, so the test measures the difference rather than an
    // absolute value.
    const auto before = language_setups_completed();
    for (int i = 0; i < 3; ++i) parse_summary(parser, "fn a() {}\n", Language::Rust);
    // Three parses of Rust on one parser run its setup once; Go, never parsed, stays unset.
    EXPECT_EQ(language_setups_completed() - before, 1u);
    EXPECT_TRUE(parser.has_language(Language::Rust));
    EXPECT_FALSE(parser.has_language(Language::Go));
}

}  // namespace
}  // namespace tarvelline::parser

namespace tarvelline::parser {
namespace {

// Cut and corrupted versions of every fixture, parsed as every language: no
// input may crash the parser, and every line stays within the text.
TEST(ParserSymbols, DamagedInputNeverBreaksTheParser) {
    SymbolParser parser;
    // A fixed seed makes the corruption the same on every run; each step multiplies and adds in
    // unsigned 32-bit arithmetic, wrapping modulo 2^32.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (const auto& c : fixture_cases()) {
        const std::string text = read_fixture(c.file);
        std::vector<std::string> variants;
        // Prefixes at a stride of 1 + size/7: a 70-byte fixture gives cuts at 1, 12, 23, 34, 45,
        // 56 and 67, seven prefixes.
        for (std::size_t cut = 1; cut < text.size(); cut += 1 + text.size() / 7) variants.push_back(text.substr(0, cut));
        for (int round = 0; round < 4; ++round) {
            std::string damaged = text;
            // Each of four rounds overwrites six bytes at drawn positions with drawn values, taken
            // from the draw shifted right by 8 bits.
            for (int k = 0; k < 6; ++k) damaged[next() % damaged.size()] = static_cast<char>(next() >> 8);
            variants.push_back(std::move(damaged));
        }
        for (const std::string& variant : variants) {
            // Lines are newline count plus one, so "a\nb" has 2; end_line may reach that count but
            // not go past it.
            const auto lines = static_cast<std::uint32_t>(std::count(variant.begin(), variant.end(), '\n')) + 1;
            // Every language is tried, F# included; its refusal, like any failed parse, is skipped
            // by the continue, and only successful results are checked for line bounds.
            for (std::size_t l = 0; l < kLanguageCount; ++l) {
                auto result = parser.parse_symbols(variant, static_cast<Language>(l));
                if (!result.ok()) continue;
                for (const model::Symbol& s : result.value()) {
                    EXPECT_GE(s.start_line, 1u);
                    EXPECT_LE(s.start_line, s.end_line);
                    EXPECT_LE(s.end_line, lines);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarvelline::parser
