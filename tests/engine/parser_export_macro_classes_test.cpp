// Class heads with export macros: which words of a C++ text are blanked
// before it is parsed, and that finding them stays linear on hostile text.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>

#include <string>
#include <vector>

#include "parser/export_macro_classes.hpp"
#include "parser/symbol_parser.hpp"

namespace tarvelline::parser {
namespace {

std::string blanked(std::string_view text) { return blank_export_macros(text, find_export_macro_classes(text)); }

TEST(ExportMacroClasses, WhichWordsAreBlanked) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"one macro before a body", "class GTEST_API_ TestInfo {", "class            TestInfo {"},
        {"before bases, not before a scope", "struct ABSL_X S : B {};\nclass M N::O : B {};",
         "struct        S : B {};\nclass M N::O : B {};"},
        {"arguments, final, template arguments", "class E(x, y) Z final {\nclass M_ C<int, D<E>> : B {",
         "class         Z final {\nclass    C<int, D<E>> : B {"},
        {"two macros; a line feed among them stays", "struct A_ B_\n  C {", "struct      \n  C {"},
        {"the grammar's own words and lower-case names stay", "class __declspec(dllexport) Y {\nclass api X {",
         "class __declspec(dllexport) Y {\nclass api X {"},
        {"no name after the macro, a declaration, enum class", "struct ALIGNED_ {\nclass M X;\nenum class M E {",
         "struct ALIGNED_ {\nclass M X;\nenum class M E {"},
        {"template parameters and words that only end in the keyword",
         "template <class T> void f();\nsubclass M X {\nmy_struct M X {",
         "template <class T> void f();\nsubclass M X {\nmy_struct M X {"},
        {"a line splice among the macros", "class M(a, \\\n b) X {", "class M(a, \\\n b) X {"},
        {"arguments that do not close", "class M(a X {", "class M(a X {"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(blanked(c.text), c.expected);
        EXPECT_EQ(blanked(c.text).size(), c.text.size());
    }
}

double thread_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string repeat_to(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// Best of three runs of `work`, in seconds of this thread.
template <class Work>
double best_seconds(Work&& work) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double start = thread_seconds();
        work();
        best = std::min(best, thread_seconds() - start);
    }
    return best;
}

// Eight times the input may cost about eight times the time; a quadratic cost
// would take sixty-four times as long.
constexpr double kLinearRatioLimit = 24.0;

TEST(ExportMacroClasses, FindingHeadsIsLinear) {
    // Each shape repeated makes one long line.
    const std::vector<std::string> shapes = {
        "class M(",              // arguments that never close, each read to the window's end
        "class M_ ",             // heads that never end
        "class M_ X<",           // template arguments that never close
        "class A_ B_ C_ D_ E_ ",  // more macros than a head holds
        "struct GTEST_API_ X {",  // heads that all hold
    };
    for (const std::string& shape : shapes) {
        SCOPED_TRACE(shape);
        const std::string small = repeat_to(shape, 1 << 20);
        const std::string large = repeat_to(shape, 8 << 20);
        const double small_seconds = best_seconds([&] { find_export_macro_classes(small); });
        const double large_seconds = best_seconds([&] { find_export_macro_classes(large); });
        EXPECT_LT(large_seconds / std::max(small_seconds, 1e-4), kLinearRatioLimit)
            << small_seconds << " s vs " << large_seconds << " s";
    }
}

// Classes behind macros nested in one another: the walk that checks each head
// visits each node once.
TEST(ExportMacroClasses, NestedHeadsParseLinearly) {
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "class GTEST_API_ C" + std::to_string(i) + " {\n";
        for (int i = 0; i < depth; ++i) text += "};\n";
        return text;
    };
    SymbolParser parser;
    std::size_t symbols = 0;
    const std::string small = nested(250);
    const std::string large = nested(2000);
    const double small_seconds = best_seconds([&] {
        auto result = parser.parse_symbols(small, Language::Cpp);
        symbols = result.ok() ? result.value().size() : 0;
    });
    EXPECT_EQ(symbols, 250u);
    const double large_seconds = best_seconds([&] {
        auto result = parser.parse_symbols(large, Language::Cpp);
        symbols = result.ok() ? result.value().size() : 0;
    });
    EXPECT_EQ(symbols, 2000u);
    EXPECT_LT(large_seconds / small_seconds, kLinearRatioLimit) << small_seconds << " s vs " << large_seconds << " s";
}

}  // namespace
}  // namespace tarvelline::parser
