/*
 * Checks how a chunk's text becomes its identity and labels. hash_chunk_content normalises the
 * text, hashes it with BLAKE3 and derives a short id from the digest. location_key and
 * chunk_kind_of_symbol name where a chunk sits, and the token helpers measure its size under the
 * configured model. The expected digests are fixed, so any change to normalisation or hashing
 * shows up here as a mismatch.
 */
#include "embedding/chunk.hpp"
#include "embedding/hasher.hpp"

#include <gtest/gtest.h>

namespace tarvelline::embedding {
namespace {

// BLAKE3 digests of the normalised texts, from the b3sum tool.
constexpr const char* kEmptyHash = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";
constexpr const char* kMainHash = "a6bfd5abe98f3818dfeea8ab3784b9cf53d588bea2f3883abc4d8f97ce9dc777";  // fn main...
constexpr const char* kCafeHash = "e4e52b2a0ab9d8584bf4b913af316d96865f92f305b17a0d50b6677bd9ec71c0";  // "café", NFC
constexpr const char* kLigatureHash = "75948d1719c9b9d4af96e1b1a7e3fe9458d282855e1e69ba230029f2f89392dd";  // U+FB01
constexpr const char* kFiHash = "229161921e32894e3ae165195b9ba0f792038a1a79242faec89a7820ab4b3d69";  // "fi"
constexpr const char* kOneBlankHash = "ffc5ee5b46ac6c8aa7cb5add0f958a42caea84972dcc07abc221b44e92914905";  // a\n\nb
constexpr const char* kNoBlankHash = "e1220d74c5179666f88b611a728a8b846863d0f5782760124b44f51b8c76a347";  // a\nb

// Rows that share a digest show what normalisation erases: line-ending style, input made only of
// whitespace, blank lines at either end, trailing whitespace (U+00A0 and U+3000 included), and
// composed versus decomposed accents. The ligature keeps its own digest, so canonical composition
// applies but compatibility folding does not.
TEST(EmbeddingIds, FullHashIsBlake3OfTheNormalisedText) {
    const struct {
        const char* text;
        const char* hash;
    } cases[] = {
        {"", kEmptyHash},
        {"   \t ", kEmptyHash},
        {"\n\n\n", kEmptyHash},
        {"\r\n\r\n", kEmptyHash},
        {"fn main() {\n    println!(\"hi\");\n}", kMainHash},
        {"fn main() {\r\n    println!(\"hi\");\r\n}\r\n", kMainHash},      // CRLF
        {"fn main() {\r    println!(\"hi\");\r}\r", kMainHash},            // lone CR
        {"\n\nfn main() {   \n    println!(\"hi\");\t\n}\n\n\n", kMainHash},  // blank ends, trailing blanks
        {"fn main() {\xC2\xA0\n    println!(\"hi\");\xE3\x80\x80\n}", kMainHash},  // U+00A0, U+3000 at line ends
        {"caf\xC3\xA9", kCafeHash},   // precomposed e-acute
        {"cafe\xCC\x81", kCafeHash},  // e + combining acute
        {"\xEF\xAC\x81", kLigatureHash},  // compatibility ligature stays itself
        {"fi", kFiHash},
        {"a\n\nb", kOneBlankHash},
        {"a\r\r\nb", kOneBlankHash},  // two CRs before a LF are two breaks
        {"a\nb", kNoBlankHash},
    };
    for (const auto& c : cases) {
        const ChunkHash h = hash_chunk_content(c.text);
        EXPECT_EQ(h.full_hash, c.hash) << '"' << c.text << '"';
        // The short id is "ec_" followed by the first 32 hex characters of the full digest, 35
        // characters in all. The quoted input is printed so a failing row can be found.
        EXPECT_EQ(h.id, "ec_" + std::string(c.hash, 32)) << '"' << c.text << '"';
    }
}

TEST(EmbeddingIds, LeadingSpaceAndInnerBlankLinesCount) {
    // Whitespace is stripped only at line ends and at the ends of the text, so leading spaces and
    // the number of inner blank lines still change the id.
    EXPECT_NE(hash_chunk_content("  a").id, hash_chunk_content("a").id);
    EXPECT_NE(hash_chunk_content("a\n\n\nb").id, hash_chunk_content("a\n\nb").id);
    // Trace: the lines "", "  x  ", "", "", " y\t", "", "" lose their trailing whitespace, then
    // the blank lines at both ends are dropped, which leaves "  x", "", "", " y" joined by
    // newlines.
    EXPECT_EQ(normalize_chunk_text("\n  x  \n\n\n y\t\n\n"), "  x\n\n\n y");
}

TEST(EmbeddingIds, LocationKeyJoinsFileSymbolAndKind) {
    EmbedChunk chunk;
    chunk.source.file = "src/a.rs";
    chunk.source.symbol = "parse_part2";
    chunk.kind = EmbedChunkKind::FunctionPart;
    // The key is the file, the symbol and the kind name joined by "::", with the kind written in
    // snake case.
    EXPECT_EQ(location_key(chunk), "src/a.rs::parse_part2::function_part");
    chunk.source.symbol = "<top_level>";
    chunk.kind = EmbedChunkKind::TopLevel;
    EXPECT_EQ(location_key(chunk), "src/a.rs::<top_level>::top_level");
}

TEST(EmbeddingIds, SymbolKindsMapToChunkKinds) {
    using S = parser::SymbolKind;
    const std::pair<S, const char*> cases[] = {
        {S::Function, "function"}, {S::Method, "method"},   {S::Class, "class"},       {S::Interface, "interface"},
        {S::Struct, "struct"},     {S::Enum, "enum"},       {S::Constant, "constant"}, {S::Variable, "variable"},
        {S::Import, "imports"},    {S::Export, "imports"},  {S::TypeAlias, "struct"},  {S::Module, "module"},
        {S::Trait, "trait"},       {S::Macro, "function"},
    };
    // Several symbol kinds share one chunk kind: Import and Export both give imports, TypeAlias
    // gives struct, and Macro gives function.
    for (const auto& [kind, name] : cases) EXPECT_EQ(embed_chunk_kind_name(chunk_kind_of_symbol(kind)), name);
}

TEST(EmbeddingIds, ChunkTokensUseTheSettingsModelLeniently) {
    EmbedSettings settings;
    const tokenizer::Tokenizer tok{true, true};
    // Empty text counts as zero tokens whatever the model.
    EXPECT_EQ(count_chunk_tokens(settings, tok, ""), 0u);
    settings.token_model = "no such model";
    // An unknown model name falls back to the default model instead of failing; this is the
    // leniency the test name refers to.
    EXPECT_EQ(chunk_token_model(settings), tokenizer::TokenModel::Claude);
    settings.token_model = "gpt-4o";
    EXPECT_EQ(chunk_token_model(settings), tokenizer::TokenModel::Gpt4o);
    // Once a known model name is set, counting uses that model, which splits "hello world" into
    // two tokens.
    EXPECT_EQ(count_chunk_tokens(settings, tok, "hello world"), 2u);
}

}  // namespace
}  // namespace tarvelline::embedding
