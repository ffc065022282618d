// Which C++ functions have C language linkage, so that C code may call them
// by name whatever namespace they are written in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/definition_details.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

using Names = std::vector<std::string>;

// The functions and methods of a C++ text that have C linkage, in the parser's order.
Names c_linkage_functions(std::string_view text) {
    // Each call builds its own SymbolParser and parses the text as C++, so no case sees state left
    // by another.
    SymbolParser parser;
    auto result = parser.parse_symbols(text, Language::Cpp);
    EXPECT_TRUE(result.ok());
    Names out;
    // EXPECT_TRUE has already marked the test failed on a bad parse, and result.value() is then
    // not read, so the caller gets an empty list.
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        // The flag alone decides; the symbol's kind is not checked, and names keep the order of
        // result.value().
        if (s.c_linkage) out.push_back(s.name);
    }
    return out;
}

// what labels the case in SCOPED_TRACE, text is C++ source, and expected lists the names flagged
// c_linkage in the order the parser yields them.
struct LinkageCase {
    const char* what;
    std::string text;
    Names expected;
};

const std::vector<LinkageCase>& linkage_cases() {
    // In the fourth case the innermost specification wins: cpp_inside sits under extern "C++",
    // c_again carries its own extern "C", and c_after is back in the outer extern "C" block once
    // the inner block closes, giving {"c_again", "c_after"}.
    static const std::vector<LinkageCase> cases = {
        {"extern \"C\" on one definition in a namespace; another function of it",
         "namespace gold {\nextern \"C\" Expression*\nscript_exp_integer(uint64_t val)\n{\n  return 0;\n}\n"
         "int ordinary() { return 1; }\n}\n",
         {"script_exp_integer"}},
        {"an extern \"C\" block in a namespace: a static function has no linkage to name",
         "namespace gold {\nextern \"C\" {\nint script_exp_string() { return 0; }\n"
         "static int claim_file() { return 0; }\n}\n}\n",
         {"script_exp_string"}},
        {"outside any namespace, and inside a preprocessor conditional of the block",
         "extern \"C\" int top() { return 0; }\nnamespace n {\nextern \"C\" {\n#ifdef X\nint guarded() { return 0; }\n"
         "#endif\n}\n}\n",
         {"top", "guarded"}},
        {"the nearest specification decides: extern \"C++\" inside extern \"C\", and the other way round",
         "extern \"C\" {\nextern \"C++\" {\nint cpp_inside() { return 0; }\nextern \"C\" int c_again() { return 0; }\n}\n"
         "int c_after() { return 0; }\n}\n",
         {"c_again", "c_after"}},
        {"members keep C++ linkage, in the block or defined with extern \"C\"",
         "extern \"C\" {\nstruct Lexer {\n  int token() { return 0; }\n};\n}\n"
         "extern \"C\" void* Worker::thread_body(void* arg) { return arg; }\n",
         {}},
    };
    // The vector is built once on first call and shared by both tests, so the surveyed and the
    // standalone results are checked on the same texts.
    return cases;
}

// SCOPED_TRACE adds the case's label to any failure inside this iteration.
TEST(ParserCLinkage, ExternCMarksTheFunctionsItHolds) {
    for (const LinkageCase& c : linkage_cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c_linkage_functions(c.text), c.expected);
    }
}

// A definition filled on its own, without the file's survey, climbs to the same answer.
TEST(ParserCLinkage, OneDefinitionAloneGetsTheSameLinkage) {
    // Every case is surveyed whole, then each function definition is refilled alone and its flag
    // compared with the surveyed one.
    for (const LinkageCase& c : linkage_cases()) {
        SCOPED_TRACE(c.what);
        SymbolParser parser;
        auto surveyed = parser.parse_symbols(c.text, Language::Cpp);
        ASSERT_TRUE(surveyed.ok());
        // A second, separate parse supplies the nodes; they are matched to surveyed symbols only
        // by start byte, not by identity.
        const ParsedTree tree(c.text, Language::Cpp);
        // find(type, nth) yields the nth node of that type, so the loop walks every
        // function_definition until it returns a null node.
        for (std::size_t nth = 0;; ++nth) {
            const TSNode node = tree.find("function_definition", nth);
            if (ts_node_is_null(node)) break;
            for (const model::Symbol& same : surveyed.value()) {
                // Only symbols starting at this node's first byte are compared, and those of class
                // or struct kind are skipped even when they share that byte.
                if (same.start_byte != ts_node_start_byte(node) || same.kind == K::Class || same.kind == K::Struct) {
                    continue;
                }
                // alone starts from a default Symbol with just name and kind copied, so its
                // c_linkage comes only from what fill_definition_details reads from the node and
                // the text.
                model::Symbol alone;
                alone.name = same.name;
                alone.kind = same.kind;
                fill_definition_details(alone, node, c.text, Language::Cpp);
                EXPECT_EQ(alone.c_linkage, same.c_linkage) << same.name;
            }
        }
    }
}

}  // namespace
}  // namespace tarvelline::parser::details_test
