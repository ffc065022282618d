/*
 * Exercises the content stage of the scanner: read_file_content's binary and UTF-8 rules with the
 * mmap flag set and cleared, the record builders, and the two ways a candidate list becomes
 * records. Fixed-size batches keep walk order, while a reader/worker pipeline returns records in
 * arrival order. Every test writes its inputs into a fresh TempDir. The pipeline tests substitute
 * their own read and build steps, so they can inject faults without touching the disk. The last
 * test drives a whole scan from a directory root, including its file and line totals.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "scanner/content_pipeline.hpp"
#include "scanner/content_scan.hpp"
#include "scanner/parallel.hpp"
#include "scanner/file_kinds.hpp"
#include "tokenizer/core.hpp"
#include "temp_dir.hpp"

namespace tarvelline::scanner {
namespace {

namespace fs = std::filesystem;
using tarvelline::test_support::TempDir;

// Builds a candidate as the walk would, taking the size from the file system; a missing file gets
// size 0 instead of an error, so tests can pass candidates for files that no longer exist.
FileCandidate candidate(const fs::path& path, std::optional<std::string> language = std::nullopt) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return FileCandidate{ec ? 0 : size, path, path.filename().string(), std::move(language)};
}

// `size` bytes of text whose first 8192 bytes hold `feeds` form feeds.
std::string text_with_form_feeds(std::size_t size, std::size_t feeds) {
    // Form feeds go at every eighth byte from offset 0 (0, 8, 16, ...) and every other byte is
    // 'a'.
    std::string text(size, 'a');
    for (std::size_t k = 0; k < feeds; ++k) text[k * 8] = '\f';
    return text;
}

TEST(ContentScan, BinarySampleRules) {
    TempDir dir;
    // The NUL at offset 100 falls inside the 8192-byte sample and the one at 9000 lies past it, so
    // only the first file is rejected.
    std::string nul_early(10000, 'x');
    nul_early[100] = '\0';
    std::string nul_late(10000, 'x');
    nul_late[9000] = '\0';
    const auto early = dir.write("early.txt", nul_early);
    const auto late = dir.write("late.txt", nul_late);
    // 1639 of the 8192 sample bytes: 20 percent form feeds.
    const auto big_feeds = dir.write("big.txt", text_with_form_feeds(2 * 1048576, 1639));
    const auto small_feeds = dir.write("small.txt", text_with_form_feeds(100 * 1024, 1639));
    // A 2 MiB file whose only NUL is its last byte.
    const auto big_nul = dir.write("bignul.txt", std::string(2 * 1048576 - 1, 'y') + '\0');

    // Each case runs with the mmap flag set and cleared; streaming the flag names the failing
    // case.
    for (bool mmap : {true, false}) {
        EXPECT_FALSE(read_file_content(early, early.filename().native(), fs::file_size(early), mmap)) << mmap;
        EXPECT_EQ(read_file_content(late, late.filename().native(), fs::file_size(late), mmap), nul_late) << mmap;
        EXPECT_TRUE(read_file_content(small_feeds, small_feeds.filename().native(), fs::file_size(small_feeds), mmap)) << mmap;
        // Past the sample a NUL is ordinary text on both paths.
        EXPECT_TRUE(read_file_content(big_nul, big_nul.filename().native(), fs::file_size(big_nul), mmap)) << mmap;
    }
    // The control-byte rule belongs to the large-file path only.
    EXPECT_FALSE(read_file_content(big_feeds, big_feeds.filename().native(), fs::file_size(big_feeds), true));
    // With the flag cleared the control-byte rule does not apply, and all 2 MiB come back.
    EXPECT_EQ(read_file_content(big_feeds, big_feeds.filename().native(), fs::file_size(big_feeds), false)->size(), 2u * 1048576);
    // Up to a tenth of control bytes is still text: 819 of 8192 pass, 820 do not.
    const auto tenth = dir.write("tenth.txt", text_with_form_feeds(2 * 1048576, 819));
    // 8192 / 10 is 819.2, so 819 feeds stay within the limit and 820 exceed it.
    EXPECT_TRUE(read_file_content(tenth, tenth.filename().native(), fs::file_size(tenth), true));
    const auto over = dir.write("over.txt", text_with_form_feeds(2 * 1048576, 820));
    EXPECT_FALSE(read_file_content(over, over.filename().native(), fs::file_size(over), true));
}

TEST(ContentScan, UnreadableAndInvalidTextGivesNothing) {
    TempDir dir;
    // 0xff never occurs in UTF-8, so the small file fails validation; the 2 MiB hint is larger
    // than the file and changes nothing.
    const auto bad_small = dir.write("bad.py", "x = '\xff'\n");
    // A lone lead byte at the very end leaves the last character incomplete, and it is caught even
    // at 2 MiB, far past the binary sample.
    const auto bad_large = dir.write("bad_large.txt", std::string(2 * 1048576, 'z') + "\xc3");
    for (bool mmap : {true, false}) {
        EXPECT_FALSE(read_file_content(bad_small, "bad.py", 2 * 1048576, mmap));
        EXPECT_FALSE(read_file_content(bad_large, bad_large.filename().native(), fs::file_size(bad_large), mmap));
        EXPECT_FALSE(read_file_content(dir.path() / "missing.txt", "missing.txt", 2 * 1048576, mmap));
        EXPECT_FALSE(read_file_content(dir.path(), "", 2 * 1048576, mmap));  // a directory
        // The explicit length keeps the embedded NUL inside the path string; such a path must give
        // nothing.
        EXPECT_FALSE(read_file_content(std::string("nul\0name", 8), "name", 2 * 1048576, mmap));
    }
    // The length comes from the open file, not from the hint: a file that
    // shrank after the walk is read as it is now.
    const auto shrunk = dir.write("shrunk.txt", "short\n");
    EXPECT_EQ(read_file_content(shrunk, "shrunk.txt", 5 * 1048576, true), "short\n");
    const auto empty = dir.write("empty.txt", "");
    // An empty file yields an empty string, which is distinct from the nullopt that marks failure.
    EXPECT_EQ(read_file_content(empty, "empty.txt", 0, false), "");
}

TEST(ContentScan, RecordsFromBuilders) {
    TempDir dir;
    const auto py = dir.write("m.py", "def f():\n    pass\n");
    FileCandidate c = candidate(py, "python");
    c.size = 7;  // the walk's length is kept even when the text differs

    // With these flags the record has no symbols and a size-based token estimate.
    auto plain = build_file_record(c, true, false);
    ASSERT_TRUE(plain);
    // The content is 18 bytes, "def f():\n" and "    pass\n" at 9 each, while size_bytes keeps the
    // 7 set above.
    EXPECT_EQ(plain->content, "def f():\n    pass\n");
    EXPECT_EQ(plain->size_bytes, 7u);
    EXPECT_EQ(plain->language, "python");
    EXPECT_EQ(plain->relative_path, "m.py");
    EXPECT_TRUE(plain->symbols.empty());
    EXPECT_EQ(plain->importance, 0.5f);
    // The estimate uses the length of the text read.
    EXPECT_EQ(plain->token_count.o200k, estimate_tokens_from_size(18).o200k);

    // The exact variant must match a direct count over the content with a Tokenizer built from the
    // same two flags, and it must parse the one symbol, f.
    auto exact = build_file_record_with_symbols(c, true, true);
    ASSERT_TRUE(exact);
    const auto expected = tokenizer::count_tokens_all_models(tokenizer::Tokenizer{true, true}, *exact->content);
    EXPECT_EQ(exact->token_count.o200k, expected.o200k);
    EXPECT_EQ(exact->token_count.claude, expected.claude);
    ASSERT_EQ(exact->symbols.size(), 1u);
    EXPECT_EQ(exact->symbols[0].name, "f");

    // A candidate for a missing file yields no record, not an error.
    EXPECT_FALSE(build_file_record(candidate(dir.path() / "gone.py"), true, false));
}

std::vector<std::string> relative_paths(const std::vector<RepoFile>& files) {
    // Collects the paths in record order, so tests can compare order directly.
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.relative_path);
    return out;
}

// n Python files named f0000.py ... with one function each; every seventh is binary.
std::vector<FileCandidate> python_candidates(const TempDir& dir, std::size_t n, std::vector<std::string>& kept) {
    // For 12 files, indices 3 and 10 (i % 7 == 3) hold two NUL bytes and are left out of kept,
    // which lists the expected survivors in walk order.
    std::vector<FileCandidate> out;
    for (std::size_t i = 0; i < n; ++i) {
        char name[32];
        // Zero padding to four digits makes lexical order equal numeric order for up to 10000
        // files, which the sorted comparisons below rely on.
        std::snprintf(name, sizeof name, "f%04zu.py", i);
        const bool binary = i % 7 == 3;
        const std::string body = binary ? std::string("\0\0", 2) : "def g" + std::to_string(i) + "():\n    pass\n";
        out.push_back(candidate(dir.write(name, body), "python"));
        if (!binary) kept.push_back(name);
    }
    return out;
}

TEST(ContentScan, BatchesKeepWalkOrder) {
    TempDir dir;
    std::vector<std::string> kept;
    auto candidates = python_candidates(dir, 12, kept);
    ScanOptions options;
    // 12 candidates in batches of 5 give batches of 5, 5 and 2; the two binary files drop out and
    // the other 10 must keep their order.
    options.batch_size = 5;
    options.accurate_tokens = false;
    for (bool skip : {true, false}) {
        options.skip_symbols = skip;
        auto records = build_records_with_contents(candidates, options);
        EXPECT_EQ(relative_paths(records), kept);
        // skip_symbols decides whether symbols are parsed; each non-binary file defines exactly
        // one function.
        for (const auto& r : records) EXPECT_EQ(r.symbols.size(), skip ? 0u : 1u) << r.relative_path;
    }
    options.batch_size = 0;  // treated as 1 rather than looping forever
    EXPECT_EQ(relative_paths(build_records_with_contents(candidates, options)), kept);
}

TEST(ContentScan, ReaderPlan) {
    // The expectations fit share = ceil(files / readers): 101 over 4 readers is 25.25, rounded up
    // to 26.
    EXPECT_EQ(plan_readers(100).readers, 4u);
    EXPECT_EQ(plan_readers(100).share, 25u);
    EXPECT_EQ(plan_readers(101).share, 26u);
    EXPECT_EQ(plan_readers(101).readers, 4u);
    EXPECT_EQ(plan_readers(1000).share, 250u);
    EXPECT_EQ(plan_readers(1).readers, 1u);
    EXPECT_EQ(plan_readers(26).readers, 2u);
}

TEST(ContentScan, PipelineFromOneHundredCandidates) {
    TempDir dir;
    ScanOptions options;
    options.skip_symbols = false;
    options.use_pipeline = true;
    options.accurate_tokens = false;
    // The three sizes straddle kPipelineMinFiles, which picks batches or the pipeline below; the
    // directory is reused, and each round lists only its own n files.
    for (std::size_t n : {99u, 100u, 700u}) {
        std::vector<std::string> kept;
        auto candidates = python_candidates(dir, n, kept);
        auto records = build_records_with_contents(candidates, options);
        auto paths = relative_paths(records);
        if (n < kPipelineMinFiles) {
            EXPECT_EQ(paths, kept);  // batches: walk order
        } else {
            std::sort(paths.begin(), paths.end());  // pipeline: arrival order
            EXPECT_EQ(paths, kept);
        }
        for (const auto& r : records) {
            ASSERT_EQ(r.symbols.size(), 1u) << r.relative_path;
            // f0042.py holds g42: each record carries its own file's symbols.
            EXPECT_EQ(r.symbols[0].name, std::string("g").append(std::to_string(std::stoi(r.relative_path.substr(1, 4)))));
        }
    }
}

TEST(ContentScan, PipelineFaultIsReportedNotSwallowed) {
    // Candidates carry only a relative path; the injected read step returns that path as the
    // content, so no file is touched.
    std::vector<FileCandidate> candidates(500);
    for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i].relative_path = std::to_string(i);

    ContentPipelineSteps steps;
    steps.read = [](const FileCandidate& c) { return std::optional<std::string>(c.relative_path); };
    std::atomic<int> built{0};
    // The build step fails on one item out of 500 spread over 4 readers; the same exception type
    // and message must come out of run_content_pipeline.
    steps.build = [&](FileCandidate&& c, std::string&&, parser::SymbolParser&) {
        if (c.relative_path == "321") throw std::runtime_error("worker broke on 321");
        ++built;
        RepoFile r;
        r.relative_path = c.relative_path;
        return r;
    };
    try {
        run_content_pipeline(candidates, 4, steps);
        // Reached only if run_content_pipeline returned normally despite the fault.
        FAIL() << "the worker fault was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "worker broke on 321");
    }

    // A reader fault is reported the same way.
    steps.read = [](const FileCandidate& c) -> std::optional<std::string> {
        if (c.relative_path == "7") throw std::logic_error("reader broke");
        return c.relative_path;
    };
    steps.build = [](FileCandidate&& c, std::string&&, parser::SymbolParser&) {
        RepoFile r;
        r.relative_path = c.relative_path;
        return r;
    };
    EXPECT_THROW(run_content_pipeline(candidates, 2, steps), std::logic_error);

    // Without faults every record arrives, once.
    steps.read = [](const FileCandidate& c) { return std::optional<std::string>(c.relative_path); };
    // With 3 readers over 500 items, the size check catches lost records and the set catches
    // duplicates.
    auto records = run_content_pipeline(candidates, 3, steps);
    std::set<std::string> seen;
    for (const auto& r : records) seen.insert(r.relative_path);
    EXPECT_EQ(records.size(), candidates.size());
    EXPECT_EQ(seen.size(), candidates.size());
}

TEST(ContentScan, ScanWithContents) {
    TempDir dir;
    // There are four files: two valid sources, bin.txt of NUL bytes, and bad.py whose bytes are
    // not UTF-8; only the two sources may become records.
    dir.write("src/a.py", "import os\n\ndef f():\n    return 1\n");
    dir.write("src/b.rs", "fn b() {}");
    dir.write("bin.txt", std::string("\0\0\0", 3));
    dir.write("bad.py", "\xff\xfe");
    ScanOptions options;
    options.read_contents = true;
    options.skip_symbols = false;
    options.accurate_tokens = false;
    auto scanned = scan_repository_with_contents(dir.path().string(), options);
    ASSERT_TRUE(scanned.ok()) << scanned.error().full_text();
    const Repository& repo = scanned.value();
    auto paths = relative_paths(repo.files);
    // Sorted first, because the test does not rely on the scan's record order.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"src/a.py", "src/b.rs"}));
    for (const auto& f : repo.files) {
        ASSERT_TRUE(f.content.has_value());
        EXPECT_FALSE(f.symbols.empty()) << f.relative_path;
    }
    EXPECT_EQ(repo.metadata.total_files, 2u);
    EXPECT_EQ(repo.metadata.total_lines, 5u);  // 4 lines + 1 line without a final newline

    // A root that does not exist fails the whole scan with this message.
    auto missing = scan_repository_with_contents((dir.path() / "nope").string(), options);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Invalid repository path");

    // The ordinary entry point takes the same road when asked to read contents.
    auto through_scan = scan_repository(dir.path().string(), options);
    ASSERT_TRUE(through_scan.ok());
    EXPECT_EQ(relative_paths(through_scan.value().files).size(), 2u);
    for (const auto& f : through_scan.value().files) EXPECT_TRUE(f.content.has_value()) << f.relative_path;
}

}  // namespace
}  // namespace tarvelline::scanner
