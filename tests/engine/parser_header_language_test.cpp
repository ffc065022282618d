// Whether a ".h" header is C or C++, by its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/header_language.hpp"

namespace tarvelline::parser {
namespace {

struct HeaderCase {
    const char* what;
    std::string text;
    bool cpp;
};

// Each row is checked alone. The expectations set the rules: a sign counts only as its own word,
// so `class_`, `public_label:` and `mystd::x` stay C. Comments, string and character literals, and
// #define lines are skipped, along with their backslash-continued lines. Any conditional testing
// __cplusplus hides every branch until its matching #endif. `#if 0` hides only its first branch.
TEST(HeaderLanguage, SignsOfCppAndWhatHidesThem) {
    const std::vector<HeaderCase> cases = {
        // Each sign on its own.
        {"a class declaration", "#pragma once\nclass Widget {\n};\n", true},
        {"a class declaration with an export macro", "class GTEST_API_ Test;\n", true},
        {"a namespace", "namespace testing {\nint f();\n}\n", true},
        {"an anonymous namespace", "  namespace {\n}\n", true},
        {"a template", "template <typename T>\nT max_of(T a, T b);\n", true},
        {"a template without a blank", "template<class T> struct S;\n", true},
        {"an access specifier", "struct S {\n public:\n  int x;\n};\n", true},
        {"an access specifier followed by code", "struct S {\nprivate: int x;\n};\n", true},
        {"std:: in a declaration", "extern void print(const ::std::string& s);\n", true},
        {"a C++ standard header", "#include <vector>\n", true},
        {"a C++ standard header, spaced", "#  include < string >\n", true},
        {"a C++ wrapper of a C header", "#include <cstdio>\n", true},
        // Plain C stays C.
        {"plain C", "#include <stdio.h>\n#include <string.h>\nstruct s { int class_; };\nint f(void);\n", false},
        {"a non-standard header without extension", "#include <sys/types.h>\n#include <linux/types>\n", false},
        {"`class` and `namespace` as C identifiers", "int class;\nvoid f(void) {\n  namespace = 1;\n  class = 2;\n}\n",
         false},
        {"a label that is no access specifier", "void f(void) {\npublic_label:\n  return;\n}\n", false},
        {"an identifier ending in std", "int mystd::x;\n", false},
        {"empty", "", false},
        // Comments, literals and #define lines are not read.
        {"comments", "/* class Foo {\n public:\n namespace x */\n// template <class T>\n// std::vector\n", false},
        {"a comment spliced onto the next line", "// note \\\nclass Foo {};\n", false},
        {"string and character literals", "const char *s = \"std::string\";\nchar c = '\\'';\nconst char *t = \"x\";\n",
         false},
        {"a #define, also continued", "#define DECL(x) namespace x {\n#define END \\\n  } std::\n", false},
        {"an include in a comment", "/* #include <vector> */\n", false},
        // Conditionals that test __cplusplus hide every branch.
        {"the extern \"C\" guard",
         "#ifdef __cplusplus\nextern \"C\" {\n#endif\nint f(void);\n#ifdef __cplusplus\n}\n#endif\n", false},
        {"C++ overloads behind a guard",
         "#if defined(__cplusplus) && __cplusplus >= 201103L\n#include <type_traits>\ntemplate <class T> int g(T);\n"
         "namespace n {}\n#endif\nint g(int);\n",
         false},
        {"the C++ branch of an #ifndef",
         "#ifndef __cplusplus\ntypedef int bool_t;\n#else\nclass bool_t {};\n#endif\n", false},
        {"an #elif that tests __cplusplus", "#if A\nint a;\n#elif __cplusplus\nnamespace x {}\n#else\nint b;\n#endif\n",
         false},
        {"nested in a guard", "#ifdef __cplusplus\n#if X\n#else\nclass C {};\n#endif\nstd::size_t n;\n#endif\n", false},
        {"after the guard closes", "#ifdef __cplusplus\nextern \"C\" {\n#endif\n#ifdef __cplusplus\n}\n#endif\n"
                                   "namespace after {}\n",
         true},
        {"an unmatched #endif changes nothing", "#endif\nclass C {};\n", true},
        // #if 0 hides its first branch only.
        {"#if 0", "#if 0\nclass Example {};\n#endif\nint f(void);\n", false},
        {"the #else of an #if 0", "#if 0\nint f(void);\n#else\nclass Live {};\n#endif\n", true},
        {"other conditionals hide nothing", "#ifndef GUARD_H\n#define GUARD_H\n#if X > 1\nclass A {};\n#endif\n#endif\n",
         true},
        // CRLF line ends.
        {"CRLF", "#ifndef G\r\n#define G\r\nnamespace a {\r\n}\r\n#endif\r\n", true},
        {"CRLF, a spliced #define", "#define X \\\r\n  std::move\r\nint y;\r\n", false},
    };
    // SCOPED_TRACE attaches the row's label to any failure inside this iteration, so a wrong row
    // can be found among the thirty-odd rows checked by one test.
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(header_holds_cpp(c.text), c.cpp);
    }
}

// Only the first kHeaderSampleBytes bytes of a header are read. Take kHeaderSampleBytes as N: the
// text is N-12 spaces plus 13 more characters, N+1 in all. Cutting it to N drops only the final
// newline, so a sign whose line reaches the end of the sample still counts. In the second text,
// the class starts after N newlines and is never seen.
TEST(HeaderLanguage, OnlyTheSampleIsRead) {
    std::string text(kHeaderSampleBytes - 12, ' ');
    text += "\nclass A {};\n";
    EXPECT_TRUE(header_holds_cpp(text.substr(0, kHeaderSampleBytes)));
    std::string late(kHeaderSampleBytes, '\n');
    late += "class A {};\n";
    EXPECT_FALSE(header_holds_cpp(late));
}

// The text decides only for "h", in either case. "c" stays C even with a namespace in it, "hpp"
// stays C++ with plain C text, and other known extensions ignore the text. Unknown extensions give
// no language.
TEST(HeaderLanguage, OnlyHeadersAreDecidedByTheirText) {
    const std::string cpp = "namespace n {}\n";
    const std::string c = "int f(void);\n";
    EXPECT_EQ(language_from_extension_and_text("h", cpp), Language::Cpp);
    EXPECT_EQ(language_from_extension_and_text("H", cpp), Language::Cpp);
    EXPECT_EQ(language_from_extension_and_text("h", c), Language::C);
    EXPECT_EQ(language_from_extension_and_text("c", cpp), Language::C);
    EXPECT_EQ(language_from_extension_and_text("hpp", c), Language::Cpp);
    EXPECT_EQ(language_from_extension_and_text("py", cpp), Language::Python);
    EXPECT_EQ(language_from_extension_and_text("txt", cpp), std::nullopt);
    EXPECT_EQ(language_of_file("widget.h", cpp), Language::Cpp);
    EXPECT_EQ(language_of_file("plain.h", c), Language::C);
    // language_of_file takes the extension from the file name. A name that is only ".h", or "h"
    // with no dot, yields no language even though its text is C++.
    EXPECT_EQ(language_of_file(".h", cpp), std::nullopt);
    EXPECT_EQ(language_of_file("h", cpp), std::nullopt);
}

}  // namespace
}  // namespace tarvelline::parser
