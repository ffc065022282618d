/*
 * Exercises the scanner on temporary trees: file-kind tables, size-based token estimates,
 * scan_repository with its metadata, load_file_contents, scan_summary and load_repository.
 * must_scan and must_summarise run a scan and turn an error into a test failure plus an empty
 * result, so the checks that follow still run. The walk itself estimates lines and tokens from
 * file size and leaves contents unread, while scan_summary counts exact tokens over the files it
 * keeps and falls back to size estimates for files that are not UTF-8.
 */
#include <gtest/gtest.h>

#include "scanner/content_pass.hpp"
#include "scanner/file_kinds.hpp"
#include "scanner/parallel.hpp"
#include "scanner/scan.hpp"
#include "scanner_fixture.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::scanner {
namespace {

using tarvelline::testing::TempTree;
using tokenizer::TokenCounts;
using Paths = std::vector<std::string>;

// road_scan_options builds the walk options from the two flags; on error the full error text is
// reported and an empty Repository is returned.
Repository must_scan(const std::filesystem::path& root, bool include_hidden = false, bool respect_gitignore = true) {
    auto r = scan_repository(root.string(), road_scan_options(include_hidden, respect_gitignore));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().full_text());
    return r.ok() ? std::move(r).value() : Repository{};
}

// Sorting makes the comparisons independent of walk order.
Paths relative_paths(const Repository& repo) {
    return tarvelline::testing::sorted_strings(repo.files, [](const RepoFile& f) { return f.relative_path; });
}

// Sums all ten model counts field by field, to build expected totals from per-file counts.
TokenCounts add(TokenCounts a, const TokenCounts& b) {
    a.o200k += b.o200k, a.cl100k += b.cl100k, a.claude += b.claude, a.gemini += b.gemini, a.llama += b.llama;
    a.mistral += b.mistral, a.deepseek += b.deepseek, a.qwen += b.qwen, a.cohere += b.cohere, a.grok += b.grok;
    return a;
}

TEST(ScannerFileKinds, LanguageNamesFromNamesThenExtensions) {
    // A null second entry means no language is expected. Extensions match without regard to case,
    // so main.TSX is tsx and x.CMAKE is cmake, while CMakeLists.txt comes out as text.
    const std::pair<const char*, const char*> cases[] = {
        {"Gemfile", "ruby"},          {".zshrc", "shell"},        {"a/.gitmodules", "gitignore"},
        {"main.TSX", "tsx"},          {"lib.pyw", nullptr},       {"Dockerfile.dev", "dockerfile"},
        {"Dockerfile.ci", "dockerfile"}, {"Makefile.inc", "make"}, {"makefile.am", "make"},
        {"CMakeLists.txt", "text"},   {"x.CMAKE", "cmake"},       {".png", nullptr},
        {"a.hh", nullptr},            {"a.tar.gz", nullptr},      {"x/y/App.Vue", "vue"},
        {"GNUmakefile", "make"},      {"noext", nullptr},         {"trail.", nullptr},
        {"\xC3\x89" "T\xC3\x89.PY", "python"},  // Unicode lower-casing of the name
        {"bad\xFF.py", "python"},     {"a.\xFF", nullptr},
    };
    for (const auto& [path, language] : cases) {
        const auto got = language_name_for_path(path);
        if (language) {
            EXPECT_EQ(got, std::optional<std::string_view>(language)) << path;
        } else {
            EXPECT_EQ(got, std::nullopt) << path;
        }
    }
}

TEST(ScannerFileKinds, BinaryExtensions) {
    EXPECT_TRUE(has_binary_extension("photo.PNG"));
    EXPECT_TRUE(has_binary_extension("archive.tar.gz"));
    EXPECT_TRUE(has_binary_extension("x.sqlite3"));
    // A bare .png has no extension to test, and a.pngx does not count as png.
    EXPECT_FALSE(has_binary_extension(".png"));
    EXPECT_FALSE(has_binary_extension("png"));
    EXPECT_FALSE(has_binary_extension("a.pngx"));
}

TEST(ScannerFileKinds, SizeEstimates) {
    // For 1000 bytes o200k estimates 250, a quarter of the size, and the other models use their
    // own ratios; zero bytes gives all zeros.
    const TokenCounts k = estimate_tokens_from_size(1000);
    EXPECT_EQ(k, (TokenCounts{250, 270, 285, 263, 285, 285, 285, 285, 277, 285}));
    EXPECT_EQ(estimate_tokens_from_size(0), TokenCounts{});
    // 2^40 bytes would overflow 32 bits, so the counts clamp at 4294967295 instead of wrapping.
    const TokenCounts huge = estimate_tokens_from_size(std::uint64_t{1} << 40);
    EXPECT_EQ(huge.o200k, 4294967295u);
    EXPECT_EQ(huge.cohere, 4294967295u);
}

TEST(ScannerScanRepository, SizeLimitBinaryExtensionsAndRecords) {
    TempTree t;
    // 52428800 bytes is kept and one byte more is dropped, so the size limit is inclusive; sparse
    // files avoid writing that data.
    t.sparse("exact.txt", 52428800);
    t.sparse("over.txt", 52428801);
    t.write("photo.PNG");
    t.write("archive.tar.gz");
    t.write(".png", "", t.root());
    t.write("src/app.py", std::string(100, 'x'));
    // include_hidden is on so .png is walked, and since it has no binary extension it is kept,
    // unlike photo.PNG and archive.tar.gz.
    const Repository repo = must_scan(t.root(), true);
    EXPECT_EQ(relative_paths(repo), (Paths{".png", "exact.txt", "src/app.py"}));
    EXPECT_EQ(repo.name, "repo");
    EXPECT_EQ(repo.path, t.root());
    for (const RepoFile& f : repo.files) {
        EXPECT_EQ(f.path, t.root() / f.relative_path);
        EXPECT_EQ(f.token_count, estimate_tokens_from_size(f.size_bytes));
        EXPECT_EQ(f.importance, 0.5f);
        EXPECT_FALSE(f.content.has_value());
        EXPECT_TRUE(f.symbols.empty());
        if (f.relative_path == "src/app.py") {
            EXPECT_EQ(f.language, "python");
        } else if (f.relative_path == ".png") {
            EXPECT_EQ(f.language, std::nullopt);
        }
    }
    EXPECT_EQ(repo.metadata.total_files, 3u);
    // Lines are estimated at one per 40 bytes, rounded down: 52428800/40 for exact.txt plus 100/40
    // = 2 for app.py, and the empty .png adds nothing.
    EXPECT_EQ(repo.metadata.total_lines, 52428800u / 40 + 100 / 40);
}

TEST(ScannerScanRepository, MetadataTotalsAndLanguageOrder) {
    TempTree t;
    t.write("a.py", std::string(100, 'a'));
    t.write("b.md", std::string(39, 'b'));
    t.write("c.md", std::string(80, 'c'));
    t.write("d.unknownext", std::string(400, 'd'));
    const Repository repo = must_scan(t.root());
    const RepoMetadata& m = repo.metadata;
    EXPECT_EQ(m.total_files, 4u);
    // Per file by the 40-byte rule: 100 gives 2, 39 gives 0, 80 gives 2 and 400 gives 10. o200k is
    // a quarter of the size, so 39 bytes give 9.
    EXPECT_EQ(m.total_lines, 2u + 0u + 2u + 10u);
    EXPECT_EQ(m.total_tokens.o200k, 25u + 9u + 20u + 100u);
    // d.unknownext has no language and is not listed, but percentages are shares of all four
    // files: markdown 2 of 4 is 50, python 1 of 4 is 25.
    ASSERT_EQ(m.languages.size(), 2u);
    EXPECT_EQ(m.languages[0].language, "markdown");
    EXPECT_EQ(m.languages[0].files, 2u);
    EXPECT_EQ(m.languages[0].lines, 2u);
    EXPECT_EQ(m.languages[0].percentage, 50.0f);
    EXPECT_EQ(m.languages[1].language, "python");
    EXPECT_EQ(m.languages[1].percentage, 25.0f);
    // The walk sets no framework, description, branch, commit, directory structure or git history.
    EXPECT_FALSE(m.framework || m.description || m.branch || m.commit || m.directory_structure || m.git_history);
}

TEST(ScannerScanRepository, EqualLanguageCountsKeepFirstAppearanceOrder) {
    std::vector<RepoFile> files(4);
    files[0].language = "rust";
    files[1].language = "go";
    files[2].language = "go";
    files[3].language = "rust";
    // rust and go tie at two files each, and rust stays first because it appears first.
    const RepoMetadata m = compute_metadata(files);
    ASSERT_EQ(m.languages.size(), 2u);
    EXPECT_EQ(m.languages[0].language, "rust");
    EXPECT_EQ(m.languages[1].language, "go");
    // Empty input gives no languages and zero token totals.
    EXPECT_EQ(compute_metadata({}).languages.size(), 0u);
    EXPECT_EQ(compute_metadata({}).total_tokens, TokenCounts{});
}

TEST(ScannerScanRepository, TokenTotalsSaturate) {
    std::vector<RepoFile> files(2);
    files[0].token_count.claude = 4000000000u;
    files[1].token_count.claude = 4000000000u;
    // 4000000000 twice exceeds the 32-bit maximum, so the sum clamps at 4294967295.
    EXPECT_EQ(compute_metadata(files).total_tokens.claude, 4294967295u);
}

TEST(ScannerScanRepository, FileRootAndFailures) {
    TempTree t;
    const auto file = t.write("solo.rs", std::string(80, 'x'));
    // A file as root gives one record with an empty relative path and the file's own name; 80
    // bytes make two lines by the 40-byte rule.
    const Repository repo = must_scan(file);
    ASSERT_EQ(repo.files.size(), 1u);
    EXPECT_EQ(repo.name, "solo.rs");
    EXPECT_EQ(repo.files[0].relative_path, "");
    EXPECT_EQ(repo.files[0].language, "rust");
    EXPECT_EQ(repo.metadata.total_lines, 2u);

    // A missing path, an empty string and a path with an embedded NUL all fail with the same
    // message and a non-empty list of causes.
    for (const std::string& bad : {(t.root() / "missing").string(), std::string(), std::string("a\0b", 3)}) {
        auto r = scan_repository(bad, road_scan_options(false, true));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "Invalid repository path");
        EXPECT_FALSE(r.error().causes.empty());
    }
    // A root path with no final name, and a final name that is not valid UTF-8, both fall back to
    // repository.
    EXPECT_EQ(repository_name("/"), "repository");
    EXPECT_EQ(repository_name("/a/b\xFF"), "repository");
}

TEST(ScannerScanRepository, SymlinksStayInsideTheRoot) {
    TempTree t;
    t.write("real.txt", std::string(40, 'r'));
    t.write("outside.key", "k", t.top());
    t.write("dir/inner.txt");
    t.symlink("real.txt", "link.txt");
    t.symlink((t.top() / "outside.key").string(), "escape.txt");
    t.symlink("gone.txt", "dangling.txt");
    t.symlink("dir", "dirlink");
    // escape.txt points outside the root and dangling.txt at nothing, so both are dropped; dirlink
    // yields no entries either, while link.txt is kept with its target's 40 bytes.
    const Repository repo = must_scan(t.root());
    EXPECT_EQ(relative_paths(repo), (Paths{"dir/inner.txt", "link.txt", "real.txt"}));
    for (const RepoFile& f : repo.files) {
        if (f.relative_path == "link.txt") {
            EXPECT_EQ(f.size_bytes, 40u);
            EXPECT_EQ(f.path, t.root() / "link.txt");  // links below the root are not resolved
        }
    }
}

TEST(ScannerScanRepository, RelativePathsReplaceInvalidUtf8) {
    TempTree t;
    t.write("caf\xE9.txt");
    const Repository repo = must_scan(t.root());
    ASSERT_EQ(repo.files.size(), 1u);
    // The invalid byte 0xE9 becomes U+FFFD in relative_path, while path keeps the raw bytes.
    EXPECT_EQ(repo.files[0].relative_path, "caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(repo.files[0].path.native(), t.root().native() + "/caf\xE9.txt");
}

TEST(ScannerContentPass, ReadsUtf8AndKeepsOthersUnread) {
    TempTree t;
    t.write("ok.txt", "h\xC3\xA9llo\n");
    t.write("bad.txt", "\xFF\xFE");
    t.write("empty.txt", "");
    Repository repo = must_scan(t.root());
    // Contents are read after the walk: text that is not UTF-8 stays unread, and an empty file
    // reads as an empty string.
    load_file_contents(repo.files);
    for (const RepoFile& f : repo.files) {
        if (f.relative_path == "ok.txt") {
            EXPECT_EQ(f.content, "h\xC3\xA9llo\n");
        } else if (f.relative_path == "bad.txt") {
            EXPECT_FALSE(f.content.has_value());
        } else {
            EXPECT_EQ(f.content, "");
        }
    }
    // The third argument is a byte limit, and ok.txt holds 7 bytes.
    EXPECT_EQ(read_text_file(t.root() / "ok.txt", "ok.txt", 3), std::nullopt);  // over the limit
    EXPECT_EQ(read_text_file(t.root(), ""), std::nullopt);               // a directory
    // A final line without a newline still counts, a trailing newline adds no extra line, and CRLF
    // counts as one break.
    EXPECT_EQ(count_lines("a\nb"), 2u);
    EXPECT_EQ(count_lines("a\nb\n"), 2u);
    EXPECT_EQ(count_lines("a\r\nb\r\n"), 2u);
    EXPECT_EQ(count_lines("\n"), 1u);
    EXPECT_EQ(count_lines(""), 0u);
}

// --- the engine half of the Python function `scan` ---

ScanSummary must_summarise(const std::filesystem::path& root, std::vector<std::string> exclude = {},
                           bool include_hidden = false, bool respect_gitignore = true) {
    // Same pattern as must_scan: an error becomes a failure and an empty summary.
    auto r = scan_summary(root.string(), include_hidden, respect_gitignore, exclude);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().full_text());
    return r.ok() ? std::move(r).value() : ScanSummary{};
}

TEST(ScannerScanSummary, ExactTotalsOverKeptFiles) {
    TempTree t;
    const std::string texts[] = {"def f():\n    return 1", "# Title\n\nSome *text* here.\n", "\n", "", "d"};
    t.write("src/a.py", texts[0]);
    t.write("docs/b.md", texts[1]);
    t.write("docs/c.md", texts[2]);
    t.write("empty.txt", texts[3]);
    t.write("docs/d.md", texts[4]);
    // 1000 bytes that are not UTF-8 fall back to the size rule: 25 lines and 250 o200k tokens.
    t.write("raw.txt", std::string(1000, '\xFF'));  // not UTF-8: size estimates, 25 lines
    t.write("package-lock.json", "{}\n");             // default ignore
    t.write("tests/test_a.py", "x = 1\n");            // test pattern
    // package-lock.json and tests/test_a.py are dropped, leaving six files.
    const ScanSummary s = must_summarise(t.root());

    const tokenizer::Tokenizer exact{true, true};
    TokenCounts expected = estimate_tokens_from_size(1000);
    // Expected totals are the exact counts of each text plus the size estimate for raw.txt.
    for (const std::string& text : texts) expected = add(expected, tokenizer::count_tokens_all_models(exact, text));
    EXPECT_EQ(s.name, "repo");
    EXPECT_EQ(s.path, t.root().string());
    EXPECT_EQ(s.total_files, 6u);
    // a.py has 2 lines without a final newline, b.md 3, c.md 1, empty.txt 0, d.md 1 and raw.txt
    // 25.
    EXPECT_EQ(s.total_lines, 2u + 3u + 1u + 0u + 1u + 25u);
    EXPECT_EQ(s.total_tokens, expected);
    EXPECT_EQ(s.total_tokens.o200k, tokenizer::count_tokens_all_models(exact, texts[0]).o200k +
                                        tokenizer::count_tokens_all_models(exact, texts[1]).o200k +
                                        tokenizer::count_tokens_all_models(exact, texts[2]).o200k +
                                        tokenizer::count_tokens_all_models(exact, texts[4]).o200k + 250u);
    // markdown holds 3 of 6 files, 50 percent, with 3 + 1 + 1 = 5 lines; text collects empty.txt
    // and raw.txt.
    ASSERT_EQ(s.languages.size(), 3u);
    EXPECT_EQ(s.languages[0].language, "markdown");
    EXPECT_EQ(s.languages[0].files, 3u);
    EXPECT_EQ(s.languages[0].lines, 5u);
    EXPECT_EQ(s.languages[0].percentage, 50.0f);
    EXPECT_EQ(s.languages[1].language, "text");  // empty.txt and raw.txt
    EXPECT_EQ(s.languages[1].files, 2u);
    EXPECT_EQ(s.languages[1].lines, 25u);
    EXPECT_EQ(s.languages[2].language, "python");
    EXPECT_EQ(s.languages[2].lines, 2u);
    EXPECT_FALSE(s.branch || s.commit || s.framework);
}

TEST(ScannerScanSummary, PercentagesInSinglePrecision) {
    TempTree t;
    t.write("a.py", "print(1)\n");
    t.write("b.md", "b\n");
    t.write("c.md", "c\n");
    const ScanSummary s = must_summarise(t.root());
    ASSERT_EQ(s.languages.size(), 2u);
    EXPECT_EQ(s.languages[0].language, "markdown");
    // 2 of 3 and 1 of 3 are computed in float; the expected doubles are those float values
    // widened, so a double computation would not match.
    EXPECT_EQ(static_cast<double>(s.languages[0].percentage), 66.66667175292969);
    EXPECT_EQ(static_cast<double>(s.languages[1].percentage), 33.333335876464844);
}

TEST(ScannerScanSummary, ExcludeListsAreSubstrings) {
    TempTree t;
    t.write("src/latest/a.py");
    t.write("test/a.py");  // also a test path, dropped anyway
    t.write("lib/b.py");
    t.write("lib/c*.py");
    // Entries are plain substrings of the relative path. test/a.py is always dropped, so the
    // baseline is 3; "test" also removes src/latest/a.py; an empty entry matches every path; "*"
    // is literal and removes only lib/c*.py; "lib/" removes both lib files.
    EXPECT_EQ(must_summarise(t.root(), {}).total_files, 3u);
    EXPECT_EQ(must_summarise(t.root(), {"test"}).total_files, 2u);
    EXPECT_EQ(must_summarise(t.root(), {""}).total_files, 0u);
    EXPECT_EQ(must_summarise(t.root(), {"*"}).total_files, 2u);
    EXPECT_EQ(must_summarise(t.root(), {"nomatch", "lib/"}).total_files, 1u);
}

TEST(ScannerScanSummary, HiddenIgnoreAndRootChoices) {
    TempTree t;
    t.mkdir(".git");
    t.write(".gitignore", "ignored.py\n");
    t.write("ignored.py");
    t.write(".hidden.py");
    t.write("kept.py");
    // With .git present the .gitignore applies and hidden files are skipped, leaving kept.py;
    // turning off gitignore keeps ignored.py as well.
    EXPECT_EQ(must_summarise(t.root()).total_files, 1u);
    EXPECT_EQ(must_summarise(t.root(), {}, false, false).total_files, 2u);
    // .gitignore itself ("gitignore" language) and .hidden.py; never .git.
    EXPECT_EQ(must_summarise(t.root(), {}, true, true).total_files, 3u);
}

TEST(ScannerScanSummary, MissingPathMessages) {
    // The message quotes the path as given; the NUL case needs explicit lengths, 24 bytes for the
    // whole message.
    auto missing = scan_summary("no/such/dir", false, true, {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Path does not exist: no/such/dir");
    auto nul = scan_summary(std::string("x\0y", 3), false, true, {});
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error().message, std::string("Path does not exist: x\0y", 24));
}

TEST(ScannerLoadRepository, KeepsEveryWalkedFileWithContentsAndEstimates) {
    TempTree t;
    t.write("Cargo.lock", "lock\n");
    t.write("tests/unit.py", "x = 1\n");
    t.write("src/main.rs", "fn main() {}\n");
    t.write("blob.txt", "\xC0\xC1");
    // load_repository keeps the lock file and the test path that scan_summary drops, and reads
    // contents while tokens stay size estimates; blob.txt is not UTF-8 so it has no content.
    auto r = load_repository(t.root().string(), false, true);
    ASSERT_TRUE(r.ok());
    const Repository& repo = r.value();
    EXPECT_EQ(relative_paths(repo), (Paths{"Cargo.lock", "blob.txt", "src/main.rs", "tests/unit.py"}));
    for (const RepoFile& f : repo.files) {
        EXPECT_EQ(f.token_count, estimate_tokens_from_size(f.size_bytes));
        EXPECT_EQ(f.content.has_value(), f.relative_path != "blob.txt") << f.relative_path;
    }
    EXPECT_EQ(repo.metadata.total_files, 4u);
    EXPECT_EQ(repo.metadata.total_lines, 0u);  // the walk's size rule, before contents were read

    // The clone carries every file together with its loaded contents.
    const Repository copy = clone_repository(repo);
    EXPECT_EQ(copy.files.size(), repo.files.size());
    EXPECT_EQ(copy.files[0].content, repo.files[0].content);
    EXPECT_FALSE(load_repository((t.root() / "gone").string(), false, true).ok());
}

}  // namespace
}  // namespace tarvelline::scanner
