/*
 * Exercises the embedding pipeline end to end on throwaway directories. It covers file selection
 * (test-file names, language detection, glob include/exclude patterns and their error texts),
 * ordering of paths by component, and embed_repository's output order, called_by links, limits and
 * failure messages. Each pipeline test writes files into a TempDir and tunes an EmbedChunker. It
 * runs embed_repository on the directory and compares either the order of files in the result or
 * the exact error text. The last test checks that the chunk list is identical across repeated runs
 * and across TBB thread counts.
 */
#include "embedding/pipeline.hpp"

#include <filesystem>

#include <tbb/global_control.h>

#include "embedding/file_selection.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace tarvelline::embedding {
namespace {

// Two functions where run calls helper, so every file holding this text yields a helper chunk
// whose called_by should name that file's run.
const char* kPython = "def run():\n    return helper()\n\ndef helper():\n    return 1\n";

// Collapses consecutive chunks from the same file into one entry, giving the order in which files
// appear. A file that reappeared after another file would be listed twice, which the order
// assertions would expose.
std::vector<std::string> files_of(const std::vector<EmbedChunk>& chunks) {
    std::vector<std::string> files;
    for (const EmbedChunk& c : chunks) {
        if (files.empty() || files.back() != c.source.file) files.push_back(c.source.file);
    }
    return files;
}

// Maps success to "ok" so that one EXPECT_EQ compares both outcomes and prints the error text when
// a run fails.
std::string message_of(const EmbedResult<std::vector<EmbedChunk>>& r) { return r ? "ok" : r.error().message(); }

// With min_tokens at 0, the few-token functions of kPython still come out as chunks.
EmbedChunker small_chunker() {
    EmbedChunker c;
    c.settings.min_tokens = 0;
    return c;
}

// With no patterns, false as the second argument drops any path with a test directory component or
// a test-style name, while true keeps them. The table shows matching is by whole component or
// affix: testing/, contest.py, tests.py and x.spec.tsx stay, but tests/d.py, test_util.py and
// Button.test.tsx go. MAIN.PY stays in both modes, so its language is still recognised.
TEST(EmbeddingSelection, TestPathsAndNames) {
    const FilePatterns none;
    const std::pair<const char*, bool> cases[] = {
        {"src/tests/a.py", false}, {"pkg/__tests__/b.js", false}, {"lib/Spec/c.rb", false},
        {"tests/d.py", false},     {"test_util.py", false},       {"util_test.go", false},
        {"Button.test.tsx", false}, {"model_spec.rb", false},     {"testing/a.py", true},
        {"contest.py", true},      {"tests.py", true},            {"x.spec.tsx", true},
        {"MAIN.PY", true},         {"Makefile", false},           {".bashrc", false},
        {".eslintrc.js", true},    {"src/a.txt", false},
    };
    for (const auto& [path, kept] : cases) {
        EXPECT_EQ(file_is_selected(none, false, path), kept) << path;
        // When tests are included, only these three files without a recognised language are
        // expected to be dropped.
        const bool has_language = !std::string_view(path).ends_with("Makefile") &&
                                  !std::string_view(path).ends_with(".bashrc") && !std::string_view(path).ends_with(".txt");
        EXPECT_EQ(file_is_selected(none, true, path), has_language) << path;
    }
    // A name needs at least the "test_" prefix to count; bare "test" is not a test file name.
    EXPECT_TRUE(is_test_file_name("test_"));
    EXPECT_FALSE(is_test_file_name("test"));
}

TEST(EmbeddingSelection, GlobPatternsAndTheirErrors) {
    const auto selects = [](std::vector<std::string> include, const char* path) {
        EmbedSettings s;
        s.include_patterns = std::move(include);
        // value() requires the patterns to compile; the path is then judged by the include list
        // alone.
        return file_is_selected(compile_file_patterns(s).value(), false, path);
    };
    // A pattern without a slash matches a file at any depth.
    EXPECT_TRUE(selects({"*.rs"}, "src/deep/x.rs"));
    // Glob matching is case-sensitive.
    EXPECT_FALSE(selects({"*.RS"}, "src/deep/x.rs"));
    EXPECT_TRUE(selects({"src/**"}, "src/a/b/c.py"));
    EXPECT_FALSE(selects({"src/**"}, "lib/c.py"));
    // Include patterns are alternatives, so matching any one of them selects the file.
    EXPECT_TRUE(selects({"*.go", "[ab].py"}, "a.py"));

    const auto error_of = [](std::vector<std::string> include, std::vector<std::string> exclude) {
        EmbedSettings s;
        s.include_patterns = std::move(include);
        s.exclude_patterns = std::move(exclude);
        auto r = compile_file_patterns(s);
        return r ? std::string("ok") : r.error().message();
    };
    // Every glob error message ends with this same hint paragraph.
    const std::string fix = "\n\nFix: Check -i/--include or -e/--exclude pattern syntax.\n  Examples: '*.rs', "
                            "'src/**/*.ts', '!tests/*'";
    // The reported position depends on the error kind: 0 for an unclosed range and for "**" glued
    // to other text, 3 for a run of three stars.
    EXPECT_EQ(error_of({"[a"}, {}),
              "Invalid glob pattern: '[a'\n  Error: Pattern syntax error near position 0: invalid range pattern" + fix);
    EXPECT_EQ(error_of({"a***"}, {}), "Invalid glob pattern: 'a***'\n  Error: Pattern syntax error near position 3: "
                                      "wildcards are either regular `*` or recursive `**`" + fix);
    EXPECT_EQ(error_of({"a**"}, {}), "Invalid glob pattern: 'a**'\n  Error: Pattern syntax error near position 0: "
                                     "recursive wildcards must form a single path component" + fix);
    EXPECT_TRUE(error_of({"*.py", "[x"}, {"[y"}).starts_with("Invalid glob pattern: '[x'"));  // includes first
    // Exclude patterns are validated as well once all include patterns compile.
    EXPECT_TRUE(error_of({"*.py"}, {"[y"}).starts_with("Invalid glob pattern: '[y'"));
}

TEST(EmbeddingSelection, PathsSortByComponents) {
    // Comparison is per component, so "a" is a prefix of "a-b" and "a/x.py" sorts first, the
    // reverse of byte order, where '-' precedes '/'.
    EXPECT_TRUE(path_component_less("a/x.py", "a-b/x.py"));
    EXPECT_FALSE(path_component_less("a-b/x.py", "a/x.py"));
    // A path sorts before any path extending it, and equal paths are not less than each other.
    EXPECT_TRUE(path_component_less("a/b", "a/b/c"));
    EXPECT_FALSE(path_component_less("a/b", "a/b"));
}

TEST(EmbeddingPipeline, FinalOrderAndCallers) {
    test_support::TempDir dir;
    dir.write("a/x.py", kPython);
    dir.write("a-b/x.py", kPython);
    dir.write("build/gen.py", kPython);
    EmbedChunker chunker = small_chunker();
    chunker.settings.exclude_patterns = {"build/**"};
    auto result = embed_repository(chunker, dir.str());
    ASSERT_TRUE(result.ok()) << message_of(result);
    const auto& chunks = result.value();
    EXPECT_EQ(files_of(chunks), (std::vector<std::string>{"a-b/x.py", "a/x.py"}));  // '-' sorts before '/'
    const EmbedChunk* helper = nullptr;
    for (const EmbedChunk& c : chunks) {
        // Picks the helper chunk from the a/ copy; the expected callers show that names are built
        // from the directory and module stem joined by "::".
        if (c.source.file == "a/x.py" && c.source.symbol == "helper") helper = &c;
    }
    ASSERT_NE(helper, nullptr);
    // Called by run in both files; the symbol match collects both callers.
    EXPECT_EQ(helper->context.called_by, (std::vector<std::string>{"a-b::x::run", "a::x::run"}));
}

// fill_called_by works on the chunks alone: a call entry matches a target by its fqn or by its
// bare symbol. Traced: run calls parse_row twice yet appears once, main reaches it through
// "m::parse_row", parse_row lists itself, and f_part1 has no fqn and is listed by its symbol. The
// list comes out sorted, and run, which nothing calls, gets none.
TEST(EmbeddingPipeline, CalledByMergesFqnAndSymbolMatches) {
    auto chunk = [](const char* symbol, const char* fqn, std::vector<std::string> calls) {
        EmbedChunk c;
        c.source.symbol = symbol;
        if (fqn) c.source.fqn = fqn;
        c.context.calls = std::move(calls);
        return c;
    };
    std::vector<EmbedChunk> chunks = {
        chunk("run", "m::run", {"parse_row", "parse_row"}), chunk("main", "m::main", {"m::parse_row"}),
        chunk("parse_row", "m::parse_row", {"parse_row"}), chunk("f_part1", nullptr, {"parse_row"}),
    };
    fill_called_by(chunks);
    EXPECT_EQ(chunks[2].context.called_by,
              (std::vector<std::string>{"f_part1", "m::main", "m::parse_row", "m::run"}));
    EXPECT_TRUE(chunks[0].context.called_by.empty());
}

// An empty directory and one holding only a .txt file and a non-UTF-8 Python file give the same
// no-chunks error.
TEST(EmbeddingPipeline, RunFailures) {
    test_support::TempDir dir;
    EmbedChunker chunker = small_chunker();
    const std::string no_chunks = "No code chunks found\n\nPossible causes:\n  - Include patterns too restrictive: "
                                  "default\n  - Exclude patterns too broad: default\n  - No supported languages in "
                                  "repository\n\nFix: Check -i/--include and -e/--exclude patterns";
    chunker.settings.include_patterns = {"*.py"};
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str())), no_chunks);
    dir.write("notes.txt", "hello");
    dir.write("bad.py", "def f():\n    return '\xFF'\n");  // dropped: not UTF-8
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str())), no_chunks);
    // A path naming a file is rejected before any walk starts.
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str() + "/notes.txt")),
              "Not a directory: " + dir.str() + "/notes.txt");
    // Only the prefix is checked; the operating system's description follows the newline.
    EXPECT_TRUE(message_of(embed_repository(chunker, dir.str() + "/nope")).starts_with("I/O error: " + dir.str() + "/nope\n"));
    dir.write("a.py", kPython);
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str())), "ok");  // bad.py alone is left out
}

TEST(EmbeddingPipeline, LimitsOnFilesAndChunks) {
    test_support::TempDir dir;
    dir.write("a.py", kPython);
    dir.write("b.py", kPython);
    dir.write("c.py", kPython);
    EmbedChunker chunker = small_chunker();
    // max_files is inclusive, and the reported count is the number of selected files: 3 passes at
    // a limit of 3 and fails at 2.
    chunker.limits.max_files = 3;
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str())), "ok");
    chunker.limits.max_files = 2;
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str())),
              "Too many files to process (3, max: 2)\n\nFix: Use more restrictive include patterns, or increase "
              "--max-files limit");

    chunker.limits.max_files = 500000;
    chunker.settings.include_top_level = false;  // two chunks per file
    // Three files at two chunks each give six, so 6 passes. At 5 the limit trips inside one file's
    // processing and is wrapped in the multiple-failures report, so only the prefix and the inner
    // text are checked, not which file is named.
    chunker.limits.max_chunks = 6;
    EXPECT_EQ(message_of(embed_repository(chunker, dir.str())), "ok");
    chunker.limits.max_chunks = 5;
    const std::string failed = message_of(embed_repository(chunker, dir.str()));
    EXPECT_TRUE(failed.starts_with("Multiple files failed to process:\n  " + dir.str() + "/")) << failed;
    EXPECT_NE(failed.find(".py: Too many chunks generated (6, max: 5)"), std::string::npos) << failed;
}

// A file symlink whose target is outside the root fails the whole run with PathTraversal inside
// the multiple-failures wrapper, so both hint paragraphs appear. The directory symlink adds no
// error because it is not entered.
TEST(EmbeddingPipeline, LinkOutOfTheRepositoryStopsTheRun) {
    test_support::TempDir dir;
    test_support::TempDir outside;
    dir.write("a.py", kPython);
    const auto target = outside.write("b.py", kPython);
    std::filesystem::create_symlink(target, dir.path() / "b.py");
    std::filesystem::create_directories(dir.path() / "sub");
    std::filesystem::create_directory_symlink(outside.path(), dir.path() / "sub" / "linked");  // never entered
    const std::string failed = message_of(embed_repository(small_chunker(), dir.str()));
    EXPECT_EQ(failed, "Multiple files failed to process:\n  " + dir.str() + "/b.py: Path traversal detected\n  Path: " +
                          target.string() + "\n  Repo root: " + dir.str() +
                          "\n\nFix: Remove symlinks pointing outside repository, or use --no-follow-symlinks\n\nFix: "
                          "Address individual errors above");
}

// Test-directory filtering applies to paths relative to the given root. A repository sitting under
// a tests folder is therefore embedded, while its own tests/ folder is dropped unless
// include_tests is set.
TEST(EmbeddingPipeline, RepositoryUnderATestsFolderIsEmbedded) {
    test_support::TempDir dir;
    dir.write("tests/repo/src/lib.py", kPython);
    dir.write("tests/repo/tests/test_lib.py", kPython);
    auto result = embed_repository(small_chunker(), dir.str() + "/tests/repo");
    ASSERT_TRUE(result.ok()) << message_of(result);
    EXPECT_EQ(files_of(result.value()), (std::vector<std::string>{"src/lib.py"}));

    EmbedChunker with_tests = small_chunker();
    with_tests.settings.include_tests = true;
    EXPECT_EQ(files_of(embed_repository(with_tests, dir.str() + "/tests/repo").value()),
              (std::vector<std::string>{"src/lib.py", "tests/test_lib.py"}));
}

// Hidden files and .git are walked, so .eslintrc.js and the hook script become chunks. .git/config
// and the Makefile have no language, and ignored.py is left out through the .ignore file.
TEST(EmbeddingPipeline, HiddenFilesAndGitDirectoryAreWalked) {
    test_support::TempDir dir;
    dir.write(".eslintrc.js", "function rule() {\n  return 1;\n}\n");
    dir.write(".git/hooks/check.py", kPython);
    dir.write(".git/config", "[core]\n");
    dir.write("src/Makefile", "all:\n\techo hi\n");
    dir.write(".ignore", "ignored.py\n");
    dir.write("ignored.py", kPython);
    auto result = embed_repository(small_chunker(), dir.str());
    ASSERT_TRUE(result.ok()) << message_of(result);
    EXPECT_EQ(files_of(result.value()), (std::vector<std::string>{".eslintrc.js", ".git/hooks/check.py"}));
}

TEST(EmbeddingPipeline, SameChunksOnEveryRunAndThreadCount) {
    // Runs on a real source tree, large enough that the digest must exceed 1000 bytes.
    const std::string repo = std::string(TARVELLINE_SOURCE_DIR) + "/engine/src";
    auto run = [&](int threads) {
        // The cap on worker threads holds for as long as this object lives, so the whole run uses
        // the given parallelism.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        EmbedChunker chunker;
        chunker.security_scanner = security::new_security_scanner();
        auto result = embed_repository(chunker, repo);
        EXPECT_TRUE(result.ok()) << message_of(result);
        std::string digest;
        for (const EmbedChunk& c : result.value()) {
            // Records location, id, token count, line span and caller count for each chunk in
            // order, so any difference in order or content between runs changes the digest.
            digest += location_key(c) + ' ' + c.id + ' ' + std::to_string(c.tokens) + ' ' +
                      std::to_string(c.source.lines.first) + '-' + std::to_string(c.source.lines.second) + ' ' +
                      std::to_string(c.context.called_by.size()) + '\n';
        }
        return digest;
    };
    const std::string one = run(1);
    EXPECT_GT(one.size(), 1000u);
    // Two runs with eight threads must each match the single-thread digest exactly.
    EXPECT_EQ(run(8), one);
    EXPECT_EQ(run(8), one);
}

}  // namespace
}  // namespace tarvelline::embedding
