/*
 * Checks the per-line helpers that place call sites in source text. CodeBytes masks the code bytes
 * of each line and carries comment and string state from one line to the next. rust_block_owners
 * names the impl, trait or module around each asked line. written_after_qualifier and written_bare
 * judge what comes before a name at a 0-based column. find_declarator_column finds where a name
 * sits in its own declaration, optionally reading the next line.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compression/comment_lines.hpp"
#include "index/call_column.hpp"
#include "index/rust_block_owners.hpp"

using namespace tarvelline;

namespace {

// Splits on '\n' and drops the separators; a trailing newline adds no empty last element, so
// "a\nb\n" gives {"a", "b"} and empty text gives no lines.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        out.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

// The code bytes of each line, written as the line with every other byte as ".".
std::vector<std::string> code_of(compression::CommentDialect dialect, std::string_view text) {
    // One reader is fed every line in order, because an open block comment or triple-quoted string
    // must carry into the next call of next().
    compression::CodeBytes reader(dialect);
    std::vector<std::string> out;
    for (const std::string_view line : split(text)) {
        const std::vector<bool>& mask = reader.next(line);
        std::string shown(line);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!mask[i]) shown[i] = '.';
        }
        out.push_back(shown);
    }
    return out;
}

TEST(CodeBytes, StringsAndCommentsAreNoCode) {
    using D = compression::CommentDialect;
    EXPECT_EQ(code_of(D::Rust, "f(\"g()\"); // h()\n/* a\nb */ c();"),
              (std::vector<std::string>{"f(\"....); ......", "....", ".... c();"}));
    // For a Python triple quote, the opening quotes stay code while the following lines up to and
    // including the closing quotes are masked; k() after it is code again.
    EXPECT_EQ(code_of(D::Python, "s = 'f()'  # g()\n\"\"\"\nh()\n\"\"\"\nk()"),
              (std::vector<std::string>{"s = '....  .....", "\"\"\"", "...", "...", "k()"}));
}

TEST(RustBlockOwners, TheTypeTraitOrModuleAroundALine) {
    // The headers cover a plain impl, and a trait impl with generics, a where clause and a path
    // type named by its last segment. They also cover a module under an attribute and a trait
    // behind pub(crate) unsafe.
    const std::string text =
        "impl A {\n"                                  // 1
        "    fn new() -> Self { Self }\n"             // 2
        "}\n"                                         // 3
        "impl<T: Into<u8>> fmt::Display for w::Wrapper<T> where T: Copy {\n"  // 4
        "    fn fmt(&self) { let s = \"}\"; }\n"     // 5
        "    fn other() {}\n"                         // 6
        "}\n"                                         // 7
        "#[cfg(test)]\n"                              // 8
        "mod tests {\n"                               // 9
        "    fn helper() {}\n"                        // 10
        "}\n"                                         // 11
        "pub(crate) unsafe trait Tr {\n"              // 12
        "    fn req();\n"                             // 13
        "}\n"                                         // 14
        "fn free() {\n"                               // 15
        "    struct Local;\n"                         // 16
        "}\n";                                        // 17
    const std::vector<std::uint32_t> lines = {2, 5, 6, 10, 13, 16, 1, 0, 99};
    EXPECT_EQ(index::rust_block_owners(split(text), lines),
              (std::vector<std::string>{"A", "Wrapper", "Wrapper", "tests", "Tr", "", "", "", ""}));
}

TEST(CallColumn, WrittenAfterAQualifier) {
    struct Case {
        std::string_view line;
        std::size_t p;
        std::string_view qualifier;
        bool expected;
    };
    // p is where the name starts. The qualifier must be a whole word ending just before "::" or
    // "." with no space, and "->" does not count. In "RwLock::<u32>::new(0)" the name is at 15,
    // and "<u32>" is passed over to reach RwLock.
    const Case cases[] = {
        {"A::new()", 3, "A", true},   {"A.new()", 2, "A", true},    {"BA::new()", 4, "A", false},
        {"B::new()", 3, "A", false},  {"new()", 0, "A", false},     {"x::A::new()", 6, "A", true},
        {"A ::new()", 4, "A", false}, {"A->new()", 3, "A", false},
        // Generic arguments of the qualifier or of the name.
        {"RwLock::<u32>::new(0)", 15, "RwLock", true},
        {"Box<int>::make()", 10, "Box", true},
        {"Map<K, Vec<V>>::make()", 16, "Map", true},
        {"Maker.<String>make()", 14, "Maker", true},
        {"Other::<u32>::new(0)", 14, "RwLock", false},
        {"x>::make()", 4, "x", false},      // a ">" that closes no list
        {"A<(B)>::make()", 8, "A", false},  // a byte no generic list holds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index::written_after_qualifier(c.line, c.p, c.qualifier), c.expected) << c.line;
    }
}

TEST(CallColumn, WrittenBare) {
    // False when ".", "?." (also with a space after the dot) or "::" comes before the name.
    // Spaces, "=" or an opening parenthesis leave it bare.
    struct Case {
        std::string_view line;
        std::size_t p;
        bool expected;
    };
    const Case cases[] = {
        {"g()", 0, true},       {"x = g(1)", 4, true}, {"assert  g(r)", 8, true}, {"(g)(x)", 1, true},
        {"a.g()", 2, false},    {"a?.g()", 3, false},  {"a. g()", 3, false},      {"m::g()", 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(index::written_bare(c.line, c.p), c.expected) << c.line;
}

TEST(CallColumn, TheFunctionsOwnDeclarator) {
    struct Case {
        std::string_view line;
        std::string_view name;
        std::optional<std::uint32_t> column;
        bool decided;
    };
    // column is the 0-based start of the name, or empty. decided false means this line alone
    // cannot settle the answer. A leading "Foo::" is passed over, so "Foo::Foo(int x)" gives 5.
    const Case cases[] = {
        {"int Foo::f() { return Base::f(); }", "f", 9, true},
        {"Foo::Foo(int x) : Foo(x, 0) {}", "Foo", 5, true},     // the qualifier is passed over
        {"Foo<T>::Foo(int x)", "Foo", 8, true},
        {"    fn new() -> Self {", "new", 7, true},             // after a definition keyword
        {"def f(x=f()):", "f", 4, true},
        {"func (c Counter) Count(n int) int {", "Count", 17, true},
        {"PointeeMatcher<X> Pointee(", "Pointee", 18, true},    // not inside a longer word
        {"  def size: Int = inner.size()", "size", std::nullopt, true},  // written otherwise first
        {"template <typename T>", "make", std::nullopt, false},
        {"@SuppressWarnings({\"x\"})", "count", std::nullopt, false},
        {"Map<K,", "Map", std::nullopt, true},
    };
    const auto any = [](std::size_t) { return true; };
    for (const Case& c : cases) {
        const index::DeclaratorSearch found = index::find_declarator_column(c.line, c.name, any);
        EXPECT_EQ(found.column, c.column) << c.line;
        EXPECT_EQ(found.decided, c.decided) << c.line;
    }
    // A list of generic arguments may close on the next line.
    EXPECT_EQ(index::find_declarator_column("Foo<A,", "Foo", any, "    B>::make(").decided, false);
    EXPECT_EQ(index::find_declarator_column("make<A,", "make", any, "     B>(x)").column, 0u);
}

}  // namespace
