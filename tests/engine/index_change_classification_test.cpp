/*
 * Checks how a change to a symbol is classified. classify_change combines the file-level change
 * type, an optional class read from the diff text and whether the symbol is a type. is_breaking
 * tells which classes count as breaking. classify_diff_text scans a whole diff and returns the
 * highest-ranked class that any line shows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "index/change_classification.hpp"

using namespace tarvelline::index;

namespace {

using C = ChangeClassification;
using T = ContextChangeType;

TEST(ChangeClassification, FileLevelTypesIgnoreTextAndKind) {
    const std::optional<DiffTextClass> texts[] = {std::nullopt, DiffTextClass::SignatureChange,
                                                  DiffTextClass::DocumentationOnly};
    for (const auto& text : texts) {
        for (const bool type_kind : {false, true}) {
            // Added, Deleted and Renamed decide the result alone, whatever the text class or kind.
            EXPECT_EQ(classify_change(T::Added, text, type_kind), C::NewCode);
            EXPECT_EQ(classify_change(T::Deleted, text, type_kind), C::Deletion);
            EXPECT_EQ(classify_change(T::Renamed, text, type_kind), C::FileRename);
        }
    }
}

TEST(ChangeClassification, ModifiedWithoutTextFollowsTheKind) {
    // For Modified, a missing text class or KindRule falls back to the kind flag, with true giving
    // TypeDefinitionChange. Any other text class, such as ImportChange, becomes the result
    // directly.
    EXPECT_EQ(classify_change(T::Modified, std::nullopt, true), C::TypeDefinitionChange);
    EXPECT_EQ(classify_change(T::Modified, std::nullopt, false), C::ImplementationChange);
    EXPECT_EQ(classify_change(T::Modified, DiffTextClass::KindRule, true), C::TypeDefinitionChange);
    EXPECT_EQ(classify_change(T::Modified, DiffTextClass::KindRule, false), C::ImplementationChange);
    EXPECT_EQ(classify_change(T::Modified, DiffTextClass::ImportChange, true), C::ImportChange);
}

TEST(ChangeClassification, BreakingClasses) {
    for (const C c : {C::NewCode, C::SignatureChange, C::TypeDefinitionChange, C::ImplementationChange, C::Deletion,
                      C::FileRename, C::ImportChange, C::DocumentationOnly}) {
        // Exactly three classes are breaking: SignatureChange, TypeDefinitionChange and Deletion.
        EXPECT_EQ(is_breaking(c), c == C::SignatureChange || c == C::TypeDefinitionChange || c == C::Deletion);
    }
}

struct TextCase {
    const char* diff;
    DiffTextClass expected;
};

TEST(ChangeClassification, ReadsTheWholeDiffText) {
    using D = DiffTextClass;
    // Each line loses its leading run of '+', '-' and spaces, but not a tab. Type definitions
    // outrank signatures, which outrank imports. Declarations count even on context lines, while
    // other code counts only on marked lines. Doc comments, '#' notes, docstrings and blank lines
    // stay DocumentationOnly. A plain "//" comment, other code, or the ---/+++ header lines give
    // KindRule.
    const TextCase cases[] = {
        {"+pub fn parse(s: &str) -> Ast {\n", D::SignatureChange},
        {"+pub fn parse(s: &str) -> Ast {\n-x\n+struct Config {\n", D::TypeDefinitionChange},
        {"+struct Config {\n+pub fn parse() {}\n", D::TypeDefinitionChange},
        {"     def run(self):\n", D::SignatureChange},           // context line, spaces after " "
        {" \tdef run(self):\n", D::DocumentationOnly},           // a tab is not stripped
        {"+-+ - class X:\n", D::TypeDefinitionChange},           // markers in any mix
        {"+use std::io;", D::ImportChange},
        {"+#include <stdio.h>\n", D::ImportChange},
        {"+import os\r\n+def f():\r\n", D::SignatureChange},     // declaration outranks import
        {"+/// doc text\n-# old note\n+   \n", D::DocumentationOnly},
        {"--- a/x.rs\n+++ b/x.rs\n+/// doc text\n-# old note\n+   \n", D::KindRule},
        {"+// plain comment\n", D::KindRule},
        {"+\"\"\"doc\"\"\"\n+'''x'''\n+/* c */\n+//! inner\n", D::DocumentationOnly},
        {"+\n-\n", D::DocumentationOnly},                        // markers alone are no changed lines
        {"+x = 1\n", D::KindRule},
        {" x = 1\n", D::DocumentationOnly},                     // context lines are no changes
        {"", D::DocumentationOnly},
        {"+Class Foo\n", D::KindRule},                          // prefixes are case-sensitive
        {"+fn\n", D::KindRule},                                 // "fn " needs its space
        {"+\xE2\x80\x83# spaced comment\xC2\xA0\n", D::DocumentationOnly},  // Unicode white space trimmed
    };
    for (const auto& c : cases) EXPECT_EQ(classify_diff_text(c.diff), c.expected) << c.diff;
}

TEST(ChangeClassification, LongTextsAreReadOnce) {
    std::string diff;
    // 400000 lines, half of them code, give KindRule. A single context line declaring a trait at
    // the very end still raises the result to TypeDefinitionChange.
    for (int i = 0; i < 200000; ++i) diff += "+// line\n+x\n";
    EXPECT_EQ(classify_diff_text(diff), DiffTextClass::KindRule);
    diff += " trait T {}\n";
    EXPECT_EQ(classify_diff_text(diff), DiffTextClass::TypeDefinitionChange);
}

}  // namespace
