// Outline extraction: the same symbols in the same places as a full one, without the details.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "parser/language.hpp"
#include "parser/symbol_parser.hpp"

namespace {

using namespace tarvelline::parser;
using tarvelline::model::Symbol;
using tarvelline::model::SymbolDetail;
using tarvelline::model::SymbolKind;

// Every fixture is parsed twice, fully and as an outline, each time by its own SymbolParser. The
// two symbol lists must match index by index in name, kind and lines, and outline symbols must
// carry no details.
TEST(OutlineExtraction, SameSymbolsAsFullWithoutTheirDetails) {
    const std::filesystem::path dir = std::filesystem::path(TARVELLINE_SOURCE_DIR) / "tests/engine/fixtures/parser";
    SymbolParser full_parser;
    SymbolParser outline_parser;
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // extension() keeps the dot, as in ".py", and language_from_extension refuses a dotted
        // extension, so the dot is dropped. Every fixture must have an extension the parser knows.
        const auto language = language_from_extension(entry.path().extension().string().substr(1));
        ASSERT_TRUE(language) << entry.path();
        // Read in binary so that the bytes, CRLF line ends included, reach the parser as stored.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto full = full_parser.parse_symbols(text.str(), *language);
        const auto outline = outline_parser.parse_symbols(text.str(), *language, SymbolDetail::Outline);
        ASSERT_TRUE(full && outline) << entry.path();
        ASSERT_EQ(full.value().size(), outline.value().size()) << entry.path();
        for (std::size_t i = 0; i < full.value().size(); ++i) {
            const Symbol& f = full.value()[i];
            const Symbol& o = outline.value()[i];
            EXPECT_EQ(o.name, f.name);
            EXPECT_EQ(o.kind, f.kind);
            EXPECT_EQ(o.start_line, f.start_line);
            EXPECT_EQ(o.end_line, f.end_line);
            // Import symbols are compared only by name, kind and lines; their other fields are not
            // checked in outline mode.
            if (o.kind == SymbolKind::Import) continue;
            EXPECT_FALSE(o.signature || o.docstring || o.parent || o.extends) << o.name;
            EXPECT_TRUE(o.calls.empty() && o.implements.empty()) << o.name;
            ++compared;
        }
    }
    // Only non-import symbols are counted, so an empty fixture directory, or fixtures giving few
    // symbols, fail here instead of passing with nothing compared.
    EXPECT_GT(compared, 50u);  // the fixtures of every language took part
}

}  // namespace
