/*
 * Checks validate_embed_settings and the exact message text of each EmbedError kind.
 * validation_message sets three fields of an EmbedSettings and returns the reported error's text,
 * or "ok" when there is none. The second test compares every error's message() with its full
 * expected text, including any trailing hint paragraph.
 */
#include "embedding/settings.hpp"

#include <gtest/gtest.h>

namespace tarvelline::embedding {
namespace {

// Only these three fields are set; all others keep their EmbedSettings defaults.
std::string validation_message(std::uint32_t max_tokens, std::uint32_t min_tokens, std::uint32_t version) {
    EmbedSettings s;
    s.max_tokens = max_tokens;
    s.min_tokens = min_tokens;
    s.algorithm_version = version;
    const auto error = validate_embed_settings(s);
    return error ? error->message() : "ok";
}

// Checks run in order (max_tokens limit, min_tokens against max_tokens, then version) and only the
// first failure is reported. For example, 200000/300000/2 breaks all three yet reports the
// max_tokens limit, and 50/51/2 reports min_tokens. Bounds are inclusive, and all zeros pass.
TEST(EmbeddingSettings, ValidationChecksLimitsInOrder) {
    const std::string too_many = "Invalid settings: max_tokens - exceeds limit of 100000\n\nFix: Check your --max_tokens "
                                 "argument or config file";
    const std::string min_over = "Invalid settings: min_tokens - cannot exceed max_tokens\n\nFix: Check your "
                                 "--min_tokens argument or config file";
    const std::string version = "Unsupported algorithm version 2 (max supported: 1)\n\nFix: Upgrade tarvelline or "
                                "regenerate with current version";
    EXPECT_EQ(validation_message(100000, 50, 1), "ok");
    EXPECT_EQ(validation_message(100001, 50, 1), too_many);
    EXPECT_EQ(validation_message(200000, 300000, 2), too_many);
    EXPECT_EQ(validation_message(50, 50, 1), "ok");
    EXPECT_EQ(validation_message(50, 51, 2), min_over);
    EXPECT_EQ(validation_message(0, 0, 0), "ok");
    EXPECT_EQ(validation_message(1000, 50, 2), version);
}

// Each kind renders a fixed template filled from its fields. Most add a hint paragraph, but Io,
// Serialization and NotADirectory do not.
TEST(EmbeddingErrors, MessagesAreFixedTexts) {
    using E = EmbedError;
    // ManifestCorrupted's path holds a byte that is not valid UTF-8, and the expected text has a
    // different byte sequence in that spot, so message() converts the path rather than copying its
    // bytes. Deserialization keeps its trailing colon and space as given.
    const std::pair<E, std::string> cases[] = {
        {E{E::ManifestVersionTooNew{3, 2}},
         "Manifest version 3 is newer than supported version 2\n\nFix: Upgrade tarvelline to latest version, or "
         "delete manifest and rebuild:\n  rm .tarvelline-embed.bin && tarvelline embed"},
        {E{E::ManifestCorrupted{"/r/m\xFF.bin", "aa", "bb"}},
         "Manifest corrupted or tampered\n  Path: /r/m\xEF\xBF\xBD.bin\n  Expected checksum: aa\n  Actual checksum: "
         "bb\n\nFix: Delete manifest and rebuild:\n  rm /r/m\xEF\xBF\xBD.bin && tarvelline embed"},
        {E{E::NoChunksFound{"default", "default"}},
         "No code chunks found\n\nPossible causes:\n  - Include patterns too restrictive: default\n  - Exclude "
         "patterns too broad: default\n  - No supported languages in repository\n\nFix: Check -i/--include and "
         "-e/--exclude patterns"},
        {E{E::InvalidGlobPattern{"[a", "Pattern syntax error near position 0: invalid range pattern"}},
         "Invalid glob pattern: '[a'\n  Error: Pattern syntax error near position 0: invalid range pattern\n\nFix: "
         "Check -i/--include or -e/--exclude pattern syntax.\n  Examples: '*.rs', 'src/**/*.ts', '!tests/*'"},
        {E{E::FileTooLarge{"/r/big.rs", 10485761, 10485760}},
         "File too large: /r/big.rs (10485761 bytes, max: 10485760)\n\nFix: Exclude large files with -e/--exclude "
         "pattern, or increase --max-file-size"},
        {E{E::LineTooLong{"/r/a.min.js", 10001, 10000}},
         "Line too long in file: /r/a.min.js (10001 chars, max: 10000)\n\nThis is likely a minified file.\n\nFix: "
         "Exclude minified files with -e/--exclude pattern (e.g., '*.min.js'), or increase --max-line-length"},
        {E{E::TooManyChunks{1000001, 1000000}},
         "Too many chunks generated (1000001, max: 1000000)\n\nFix: Use more restrictive include patterns, or "
         "increase --max-chunks limit"},
        {E{E::TooManyFiles{500001, 500000}},
         "Too many files to process (500001, max: 500000)\n\nFix: Use more restrictive include patterns, or increase "
         "--max-files limit"},
        {E{E::PathTraversal{"/etc/passwd.py", "/r"}},
         "Path traversal detected\n  Path: /etc/passwd.py\n  Repo root: /r\n\nFix: Remove symlinks pointing outside "
         "repository, or use --no-follow-symlinks"},
        {E{E::Io{"/r/x.py", "gone"}}, "I/O error: /r/x.py\n  gone"},
        {E{E::Serialization{"boom"}}, "Serialization error: boom"},
        {E{E::Deserialization{"io error: "}},
         "Deserialization error: io error: \n\nFix: Manifest may be corrupted. Delete and rebuild:\n  rm "
         ".tarvelline-embed.bin && tarvelline embed"},
        {E{E::MultipleFailures{"  a: x\n  b: y"}},
         "Multiple files failed to process:\n  a: x\n  b: y\n\nFix: Address individual errors above"},
        {E{E::NotADirectory{"/r/file.py"}}, "Not a directory: /r/file.py"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
    // Only the start of the HashCollision text is compared, because the message continues beyond
    // it.
    const E collision{E::HashCollision{"ec_1", "h1", "h2"}};
    EXPECT_TRUE(collision.message().starts_with("Hash collision detected!\n  Chunk ID: ec_1\n  Hash 1: h1\n  Hash 2: "
                                                "h2\n\nThis is extremely rare. Please report at "));
    // io_error builds an Io error from an errno value; the text adds the system description and
    // the numeric code, which is 2 for ENOENT here.
    EXPECT_EQ(io_error("/r/x", ENOENT).message(), "I/O error: /r/x\n  No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tarvelline::embedding
