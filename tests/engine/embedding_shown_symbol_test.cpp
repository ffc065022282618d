// The texts of a symbol as the chunks of a file with secrets show them.
#include "embedding/shown_symbol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/security.hpp"
#include "security_test_text.hpp"

namespace tarvelline::embedding {
namespace {

using model::Symbol;
using security::test_text::alnum;

Symbol at(std::uint32_t start_byte, std::uint32_t end_byte) {
    Symbol s;
    s.start_byte = start_byte;
    s.end_byte = end_byte;
    return s;
}

TEST(EmbeddingShownSymbol, StretchStartsAtTheEndOfTheLastSymbolBefore) {
    // A class holding two methods, a function after it, one without bytes, given out of order.
    const std::vector<Symbol> symbols = {at(120, 150), at(0, 100), at(50, 90), at(10, 40), at(0, 0)};
    EXPECT_EQ(stretch_starts(symbols), (std::vector<std::size_t>{100, 0, 40, 0, 0}));
}

// Three tokens, each with a middle of its own.
std::string token(std::size_t shift) {
    std::string out = "ghp_";
    out += alnum(36 + shift).substr(shift);
    return out;
}

TEST(EmbeddingShownSymbol, EachTextIsMaskedFromItsOwnPartOfTheFile) {
    const security::SecurityScanner scanner = security::new_security_scanner();
    const std::string in_a = token(0), in_comment = token(1), in_b = token(2);
    const std::string stars(32, '*');
    const std::string text = "def a():\n    return \"" + in_a + "\"\n\n# Rotated: " + in_comment + "\ndef b(key=\"" +
                             in_b + "\"):\n    return key\n";
    const security::MaskedText mask(scanner, text);
    const std::size_t a_end = text.find("\n\n#");
    const std::size_t b_start = text.find("def b");
    Symbol b = at(static_cast<std::uint32_t>(b_start), static_cast<std::uint32_t>(text.size()));
    b.name = "b";
    b.signature = text.substr(b_start, text.find("):", b_start) + 2 - b_start);
    // Derived texts that hold a masked run without what made it a secret.
    b.docstring = "Rotated: " + in_comment.substr(4, 32);
    b.calls = {"see_" + in_b.substr(4, 32), "see_" + in_a.substr(4, 32)};
    b.parent = "Holder";

    const Symbol shown = shown_symbol(mask, text, b, a_end);
    EXPECT_EQ(*shown.signature, "def b(key=\"ghp_" + stars + in_b.substr(36) + "\"):");
    EXPECT_EQ(*shown.docstring, "Rotated: " + stars);
    // A run of another symbol is not looked for: `a` is not `b`'s to show.
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"see_" + stars, "see_" + in_a.substr(4, 32)}));
    EXPECT_EQ(shown.name, "b");
    EXPECT_EQ(*shown.parent, "Holder");
    // The comment above lies in the stretch before the symbol, and only there.
    EXPECT_EQ(*shown_symbol(mask, text, b, b_start).docstring, *b.docstring);
}

}  // namespace
}  // namespace tarvelline::embedding
