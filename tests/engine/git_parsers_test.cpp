/*
 * Exercises the text parsers for git output without a repository: porcelain status lines,
 * name-status merged with numstat counts, unified diffs split into numbered hunks, six-line log
 * records, porcelain blame, ls-files listings, and the UTC date text that blame uses. Each test
 * feeds literal git-style text to one parse function and compares whole records, so defaults are
 * part of what is checked: zero counts, an empty old path and empty strings. Malformed lines are
 * mixed in with good ones to fix which lines are skipped, which fields fall back to zero or empty,
 * and which records are dropped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "git/changes.hpp"
#include "git/history.hpp"
#include "git/unified_diff.hpp"

using namespace tarvelline::git;

namespace {

// --- status ----------------------------------------------------------------------

struct StatusCase {
    const char* line;
    const char* path;
    // Set only for R and C lines that hold an arrow. In an M line the arrow stays part of the
    // path, and an R line without one keeps no old path.
    std::optional<std::string> old_path;
    ChangeType status;
};

// Either status column can carry the change letter. Conflicts such as UU, type changes and unknown
// pairs all map to Unknown. Quoted names have C-style escapes undone, octal runs included, and an
// arrow inside quotes stays in the name. The last row puts a two-byte character in the status
// field, so the two status columns are counted as characters when the path is cut off.
TEST(GitStatusParser, ReadsPorcelainLines) {
    const StatusCase cases[] = {
        {"?? new.txt", "new.txt", std::nullopt, ChangeType::Added},
        {"A  added.txt", "added.txt", std::nullopt, ChangeType::Added},
        {" A intent.txt", "intent.txt", std::nullopt, ChangeType::Added},
        {"M  staged.txt", "staged.txt", std::nullopt, ChangeType::Modified},
        {" M unstaged.txt", "unstaged.txt", std::nullopt, ChangeType::Modified},
        {"MM both.txt", "both.txt", std::nullopt, ChangeType::Modified},
        {"D  gone.txt", "gone.txt", std::nullopt, ChangeType::Deleted},
        {" D gone.txt", "gone.txt", std::nullopt, ChangeType::Deleted},
        {"R  old.txt -> new.txt", "new.txt", "old.txt", ChangeType::Renamed},
        {" R old.txt -> new.txt", "new.txt", "old.txt", ChangeType::Renamed},
        {"C  a.txt -> b.txt", "b.txt", "a.txt", ChangeType::Copied},
        {"R  no-arrow.txt", "no-arrow.txt", std::nullopt, ChangeType::Renamed},
        {"M  odd -> name.txt", "odd -> name.txt", std::nullopt, ChangeType::Modified},
        {"UU conflict.txt", "conflict.txt", std::nullopt, ChangeType::Unknown},
        {"T  type.txt", "type.txt", std::nullopt, ChangeType::Unknown},
        {"?X what.txt", "what.txt", std::nullopt, ChangeType::Unknown},
        {"?? \"quoted name\"", "quoted name", std::nullopt, ChangeType::Added},
        {"R  \"sp ace.txt\" -> \"tab\\tx\"", "tab\tx", "sp ace.txt", ChangeType::Renamed},
        {"R  \"a -> b\" -> c", "c", "a -> b", ChangeType::Renamed},
        {"?? \"q\\303\\251\\\"\\\\.txt\"", "q\xC3\xA9\"\\.txt", std::nullopt, ChangeType::Added},
        {"?? ", "", std::nullopt, ChangeType::Added},
        {"\xC3\xA9M x", "x", std::nullopt, ChangeType::Unknown},  // characters, not bytes
    };
    // Each line gives exactly one record, and status output carries no line counts, so additions
    // and deletions must stay zero.
    for (const auto& c : cases) {
        const auto records = parse_status(c.line);
        ASSERT_EQ(records.size(), 1u) << c.line;
        EXPECT_EQ(records[0].path, c.path) << c.line;
        EXPECT_EQ(records[0].old_path, c.old_path) << c.line;
        EXPECT_EQ(records[0].status, c.status) << c.line;
        EXPECT_EQ(records[0].additions + records[0].deletions, 0u);
    }
}

TEST(GitStatusParser, SkipsShortLinesAndKeepsOrder) {
    // The CR of a CRLF ending is stripped. Lines under three characters (M, the empty line, MM)
    // are skipped, and the remaining records keep input order.
    const auto records = parse_status("?? b\r\nM\n\nMM\n M a\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, "b");
    EXPECT_EQ(records[1].path, "a");
    EXPECT_TRUE(parse_status("").empty());
}

// --- name-status and numstat -------------------------------------------------------

TEST(GitDiffFilesParser, NumstatPathNotation) {
    // Numstat writes a rename either as old => new or with a braced part. Only the new side is
    // kept. An empty side inside braces drops the braces and one adjoining slash, so src/{sub =>
    // }/a.rs gives src/a.rs with no double slash. Braces without an arrow are kept as written.
    const std::pair<const char*, const char*> cases[] = {
        {"plain.rs", "plain.rs"},
        {"old.rs => new.rs", "new.rs"},
        {"src/{a.rs => b.rs}", "src/b.rs"},
        {"{src => lib}/x.rs", "lib/x.rs"},
        {"src/{old => new}/x.rs", "src/new/x.rs"},
        {"src/{sub => }/a.rs", "src/a.rs"},     // moved up one directory
        {"{sub => }/a.rs", "a.rs"},             // moved up to the root
        {"src/{ => sub}/a.rs", "src/sub/a.rs"}, // moved down
        {"{ => sub}/a.rs", "sub/a.rs"},
        {"{weird}.rs", "{weird}.rs"},
    };
    for (const auto& [numstat_path, expected] : cases) EXPECT_EQ(numstat_new_path(numstat_path), expected) << numstat_path;
}

TEST(GitDiffFilesParser, MergesCountsIntoNameStatusOrder) {
    // Name-status sets the order and kind of the records. Rename and copy lines carry the old path
    // then the new one, and the record's path is the second. A rename with a single path keeps it
    // with no old path. A status with no path, and an empty line, are skipped. An empty status
    // reads as Unknown, and a third field on a non-rename line is ignored.
    const std::string name_status =
        "M\tsrc/main.rs\n"
        "R100\tsrc/sub/a.rs\tsrc/a.rs\n"
        "C75\tlib/x.rs\tlib/y.rs\n"
        "A\tbin.png\n"
        "D\tgone.rs\n"
        "T\ttype.rs\n"
        "R100\tonly-one.rs\n"
        "M\n"
        "\n"
        "\tempty-status.rs\n"
        "X\tx.rs\textra\n";
    // Counts attach to the new path after braced rename notation is resolved. Binary entries with
    // - counts read as zero. Lines with fewer than three tab fields are ignored, and a later entry
    // for the same path replaces an earlier one.
    const std::string numstat =
        "+3\t2\tsrc/main.rs\n"
        "0\t0\tsrc/{sub => }/a.rs\n"
        "4\t1\tlib/{x.rs => y.rs}\n"
        "-\t-\tbin.png\n"
        "0\t7\tgone.rs\n"
        "oops\n"
        "1\t1\n"
        "9\t9\tsrc/main.rs\n";  // a later entry for the same path wins
    const auto records = parse_diff_files(name_status, numstat);
    const std::vector<FileChange> expected = {
        {"src/main.rs", std::nullopt, 9, 9, ChangeType::Modified},
        {"src/a.rs", "src/sub/a.rs", 0, 0, ChangeType::Renamed},
        {"lib/y.rs", "lib/x.rs", 4, 1, ChangeType::Copied},
        {"bin.png", std::nullopt, 0, 0, ChangeType::Added},
        {"gone.rs", std::nullopt, 0, 7, ChangeType::Deleted},
        {"type.rs", std::nullopt, 0, 0, ChangeType::Unknown},
        {"only-one.rs", std::nullopt, 0, 0, ChangeType::Renamed},
        {"empty-status.rs", std::nullopt, 0, 0, ChangeType::Unknown},
        {"x.rs", std::nullopt, 0, 0, ChangeType::Unknown},
    };
    EXPECT_EQ(records, expected);
    EXPECT_TRUE(parse_diff_files("", "").empty());
}

TEST(GitDiffFilesParser, CountsThatDoNotReadBecomeZero) {
    // 4294967296 is one past the 32-bit range and -1 has a minus sign, so both read as zero. A
    // leading plus is accepted, so +5 gives 5. Only the unreadable field falls to zero; the other
    // count on the line stays.
    const auto records = parse_diff_files("M\ta\nM\tb\n", "4294967296\t12\ta\n-1\t+5\tb\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].additions, 0u);
    EXPECT_EQ(records[0].deletions, 12u);
    EXPECT_EQ(records[1].additions, 0u);
    EXPECT_EQ(records[1].deletions, 5u);
}

// --- unified diff ------------------------------------------------------------------

TEST(GitUnifiedDiff, HunkRanges) {
    using R = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    // A range is a start with an optional count after a comma. A missing count means one line, so
    // 5 gives (5, 1), and leading plus signs are accepted. Empty parts, extra commas, non-digits,
    // a minus sign and values past 32 bits give no range.
    EXPECT_EQ(parse_hunk_range("1,3"), (R{{1, 3}}));
    EXPECT_EQ(parse_hunk_range("5"), (R{{5, 1}}));
    EXPECT_EQ(parse_hunk_range("+0,+0"), (R{{0, 0}}));
    for (const char* bad : {"", ",", "1,", ",2", "x,3", "1,2,3", "-1", "4294967296"})
        EXPECT_EQ(parse_hunk_range(bad), R{}) << bad;
}

// opens says whether the header starts a hunk; the four numbers are checked only when it does.
struct HeaderCase {
    const char* header;
    bool opens;
    std::uint32_t old_start, old_count, new_start, new_count;
};

TEST(GitUnifiedDiff, HunkHeaders) {
    // A header needs @@, then a minus range, then a plus range, then a closing @@. Any run of
    // spaces or tabs may separate them, extra text before the closing @@ is tolerated, and the
    // whole header line is kept as written. Three-way @@@ headers, a missing closing @@, swapped
    // signs or a missing plus range open no hunk.
    const HeaderCase cases[] = {
        {"@@ -1,3 +1,4 @@", true, 1, 3, 1, 4},
        {"@@ -5 +5 @@", true, 5, 1, 5, 1},
        {"@@ -0,0 +1,2 @@", true, 0, 0, 1, 2},
        {"@@ -10,7 +10,8 @@ def main():", true, 10, 7, 10, 8},
        {"@@  -1,2\t+1,2  extra @@", true, 1, 2, 1, 2},
        {"@@ -x,3 +1,4 @@", false, 0, 0, 0, 0},
        {"@@@ -1,2 -1,2 +1,3 @@@", false, 0, 0, 0, 0},
        {"@@ -1,3 +1,4", false, 0, 0, 0, 0},
        {"@@ +1,3 -1,4 @@", false, 0, 0, 0, 0},
        {"@@ -1,3 @@", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each header is wrapped in a file header and one context line, so the path f comes from
        // the +++ b/ line.
        const std::string diff = std::string("--- a/f\n+++ b/f\n") + c.header + "\n context\n";
        const auto hunks = parse_unified_diff(diff);
        ASSERT_EQ(hunks.size(), c.opens ? 1u : 0u) << c.header;
        if (!c.opens) continue;
        EXPECT_EQ(hunks[0].header, c.header);
        EXPECT_EQ(hunks[0].path, "f");
        EXPECT_EQ(hunks[0].old_start, c.old_start) << c.header;
        EXPECT_EQ(hunks[0].old_count, c.old_count) << c.header;
        EXPECT_EQ(hunks[0].new_start, c.new_start) << c.header;
        EXPECT_EQ(hunks[0].new_count, c.new_count) << c.header;
    }
}

// Expected lines: an added line carries only a new line number, a removed line only an old one,
// and a context line both.
DiffLine add(const char* content, std::uint32_t line) { return {content, std::nullopt, line, DiffLineKind::Add}; }
DiffLine remove(const char* content, std::uint32_t line) { return {content, line, std::nullopt, DiffLineKind::Remove}; }
DiffLine context(const char* content, std::uint32_t old_line, std::uint32_t new_line) {
    return {content, old_line, new_line, DiffLineKind::Context};
}

TEST(GitUnifiedDiff, NumbersLinesAcrossFiles) {
    // Three files in one diff. The first hunk starts at old 3 and new 3. A context line advances
    // both counters, a removal only the old and an addition only the new, so keep2 lands at 5 and
    // 5. The backslash marker line yields no DiffLine and advances nothing. When one side is
    // /dev/null, the path comes from the other header.
    const std::string diff =
        "diff --git a/src/lib.rs b/src/lib.rs\n"
        "index 1111111..2222222 100644\n"
        "--- a/src/lib.rs\n"
        "+++ b/src/lib.rs\n"
        "@@ -3,4 +3,4 @@ fn main() {\n"
        " keep\n"
        "-old\n"
        "+new\n"
        " keep2\n"
        "\\ No newline at end of file\n"
        " tail\n"
        "diff --git a/new file.txt b/new file.txt\n"
        "new file mode 100644\n"
        "--- /dev/null\n"
        "+++ b/new file.txt\t\n"
        "@@ -0,0 +1,2 @@\n"
        "+first\n"
        "+second\n"
        "diff --git a/gone.txt b/gone.txt\n"
        "deleted file mode 100644\n"
        "--- a/gone.txt\n"
        "+++ /dev/null\n"
        "@@ -1 +0,0 @@\n"
        "-bye\n";
    const auto hunks = parse_unified_diff(diff);
    ASSERT_EQ(hunks.size(), 3u);

    EXPECT_EQ(hunks[0].path, "src/lib.rs");
    EXPECT_EQ(hunks[0].header, "@@ -3,4 +3,4 @@ fn main() {");
    EXPECT_EQ(hunks[0].lines, (std::vector<DiffLine>{context("keep", 3, 3), remove("old", 4), add("new", 4),
                                                      context("keep2", 5, 5), context("tail", 6, 6)}));

    EXPECT_EQ(hunks[1].path, "new file.txt");  // git's trailing tab after a name with a space is dropped
    EXPECT_EQ(hunks[1].lines, (std::vector<DiffLine>{add("first", 1), add("second", 2)}));

    EXPECT_EQ(hunks[2].path, "gone.txt");
    EXPECT_EQ(hunks[2].lines, (std::vector<DiffLine>{remove("bye", 1)}));
}

// Quoted names are C-style decoded, with octal escapes taken as raw bytes. A byte run that is not
// valid UTF-8 becomes the replacement character. A quote that is never closed, or names without
// the a/ and b/ prefixes, set no path; the hunk is still read, with the empty path left by the
// diff --git line.
TEST(GitUnifiedDiff, QuotedHeaderNamesAreDecoded) {
    // (file header lines as git writes them, the path of the hunk that follows)
    const std::pair<const char*, const char*> cases[] = {
        {"--- \"a/caf\\303\\251.py\"\n+++ \"b/caf\\303\\251.py\"\n", "caf\u00e9.py"},
        {"--- \"a/tab\\tname.txt\"\n+++ \"b/tab\\tname.txt\"\n", "tab\tname.txt"},
        {"--- \"a/qu\\\"o te.txt\"\t\n+++ \"b/qu\\\"o te.txt\"\t\n", "qu\"o te.txt"},  // a space: tab after
        {"--- /dev/null\n+++ \"b/new\\nline\"\n", "new\nline"},
        {"--- \"a/gone\\\\x\"\n+++ /dev/null\n", "gone\\x"},
        {"--- \"a/bad\\377\"\n+++ \"b/bad\\377\"\n", "bad\uFFFD"},
        // Not a whole quoted field, or no a/ b/ prefix: no file header.
        {"--- \"a/open\n+++ \"b/open\n", ""},
        {"--- \"x/y\"\n+++ \"y/y\"\n", ""},
    };
    for (const auto& [headers, path] : cases) {
        const std::string diff = std::string("diff --git x y\n") + headers + "@@ -1 +1 @@\n-a\n+b\n";
        const auto hunks = parse_unified_diff(diff);
        ASSERT_EQ(hunks.size(), 1u) << headers;
        EXPECT_EQ(hunks[0].path, path) << headers;
        EXPECT_EQ(hunks[0].lines, (std::vector<DiffLine>{remove("a", 1), add("b", 1)})) << headers;
    }
}

// While a hunk is open, each line is classified by its first character only. Lines that look like
// file or hunk headers become content with that character stripped.
TEST(GitUnifiedDiff, HeaderLookalikesInsideAHunkAreContent) {
    const std::string diff =
        "diff --git a/notes.md b/notes.md\n"
        "--- a/notes.md\n"
        "+++ b/notes.md\n"
        "@@ -1,3 +1,3 @@\n"
        "--- a/x\n"    // removed line "-- a/x"
        "+++ b/y\n"    // added line "++ b/y"
        " --- a/z\n"   // context
        "-@@ gone\n"
        "+@@ here\n";  // beyond the announced counts: still classified by first character
    const auto hunks = parse_unified_diff(diff);
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(hunks[0].path, "notes.md");
    EXPECT_EQ(hunks[0].lines, (std::vector<DiffLine>{remove("-- a/x", 1), add("++ b/y", 1), context("--- a/z", 2, 2),
                                                      remove("@@ gone", 3), add("@@ here", 3)}));
}

// Once both announced counts are used up, a --- line starts a new file header instead of being
// read as a removal. The second file gets its own path without any diff --git line.
TEST(GitUnifiedDiff, HeadersAfterExhaustedCountsStartNewFiles) {
    const std::string diff =
        "diff --git a/a b/a\n--- a/a\n+++ b/a\n@@ -1 +1 @@\n-x\n+y\n"
        "--- a/b\n+++ b/b\n@@ -2 +2 @@\n-p\n+q\n";
    const auto hunks = parse_unified_diff(diff);
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(hunks[0].path, "a");
    EXPECT_EQ(hunks[0].lines.size(), 2u);
    EXPECT_EQ(hunks[1].path, "b");
    EXPECT_EQ(hunks[1].lines, (std::vector<DiffLine>{remove("p", 2), add("q", 2)}));
}

TEST(GitUnifiedDiff, UnreadableHeaderDropsLinesUntilTheNextHeader) {
    // An unreadable hunk header ends the current hunk. The lines after it, the empty one included,
    // are dropped until a valid header opens the next hunk, and a trailing CR is stripped from
    // content. Text with no valid hunk header gives no hunks even if it holds file headers.
    const std::string diff =
        "diff --git a/f b/f\n"
        "@@ -1 +1 @@\n"   // no file header since "diff --git": empty path
        "+a\n"
        "@@ -x,1 +1 @@\n"
        "+dropped\n"
        "\n"
        "@@ -9 +9 @@\n"
        "+b\r\n";
    const auto hunks = parse_unified_diff(diff);
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_EQ(hunks[0].path, "");
    EXPECT_EQ(hunks[0].lines, (std::vector<DiffLine>{add("a", 1)}));
    EXPECT_EQ(hunks[1].lines, (std::vector<DiffLine>{add("b", 9)}));
    EXPECT_TRUE(parse_unified_diff("no hunks here\n--- a/x\n").empty());
    EXPECT_TRUE(parse_unified_diff("").empty());
}

// --- log ---------------------------------------------------------------------------

TEST(GitLogParser, ReadsSixLinesPerCommitByPosition) {
    // Each commit is six lines read by position: hash, short hash, author, email, date and
    // subject, with ---COMMIT--- between commits. A blank line before a record is skipped, an
    // empty subject is kept, and a record cut short is returned with its missing fields empty.
    // Empty or blank-only input gives no commits.
    const std::string output =
        "aaaa\naa\nAda\nada@x\n2001-02-03\nFirst subject\n---COMMIT---\n"
        "\n"
        "bbbb\nbb\nBob\nbob@x\n2001-02-04\n\n---COMMIT---\n"  // empty subject is kept
        "cccc\ncc\nCy\n";                                       // cut short
    const auto commits = parse_log(output);
    const std::vector<CommitInfo> expected = {
        {"aaaa", "aa", "Ada", "ada@x", "2001-02-03", "First subject"},
        {"bbbb", "bb", "Bob", "bob@x", "2001-02-04", ""},
        {"cccc", "cc", "Cy", "", "", ""},
    };
    EXPECT_EQ(commits, expected);
    EXPECT_TRUE(parse_log("").empty());
    EXPECT_TRUE(parse_log("\n\n").empty());
}

TEST(GitLogParser, SkipsExtraLinesUpToTheSeparator) {
    // Lines beyond the sixth are skipped up to the separator, so the stray line is never taken as
    // the next commit's hash.
    const auto commits = parse_log("h\ns\na\ne\nd\nm\nstray\n---COMMIT---\nh2\ns2\na2\ne2\nd2\nm2\n---COMMIT---\n");
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].message, "m");
    EXPECT_EQ(commits[1].hash, "h2");
}

// --- blame -------------------------------------------------------------------------

TEST(GitBlameParser, CarriesAuthorsAcrossRepeatedCommits) {
    // A header is a 40-character hash followed by the original line, the final line and an
    // optional group count. The final line, the third field, is the one reported. Author and
    // author-time are remembered per hash, so a repeated hash without its author lines reuses
    // them. Each tab-prefixed content line emits one record, with the hash cut to eight characters
    // and the time given as a UTC date; the blank line emits nothing.
    const std::string a(40, 'a');
    const std::string b = "B" + std::string(39, 'b');
    const std::string output =
        a + " 1 1 1\n"
        "author Ada Lovelace\n"
        "author-mail <ada@x>\n"
        "author-time 951782400\n"
        "author-tz +0000\n"
        "summary first\n"
        "filename f.txt\n"
        "\tline one\n" +
        b + " 2 2 1\n"
        "author Bob\n"
        "author-time 86399\n"
        "filename f.txt\n"
        "\tline two\n" +
        a + " 3 3\n"   // A again: its author lines are not repeated
        "\tline three\n" +
        a + " 4\n"     // two fields: the line number stays
        "\tline four\n"
        "\n" +
        b + " 5 x 1\n" // a third field that does not read gives 0
        "\tline five\n";
    const auto lines = parse_blame(output);
    const std::vector<BlameLine> expected = {
        {"aaaaaaaa", "Ada Lovelace", "2000-02-29", 1},
        {"Bbbbbbbb", "Bob", "1970-01-01", 2},
        {"aaaaaaaa", "Ada Lovelace", "2000-02-29", 3},
        {"aaaaaaaa", "Ada Lovelace", "2000-02-29", 3},
        {"Bbbbbbbb", "Bob", "1970-01-01", 0},
    };
    EXPECT_EQ(lines, expected);
}

TEST(GitBlameParser, UnknownCommitAndUnreadableTimeGiveEmptyTexts) {
    const std::string h(40, 'c');
    // A content line before any header gives an all-empty record. An author-time that does not
    // read leaves the date empty while the line number still comes from the header.
    const auto lines = parse_blame("\tbefore any header\n" + h + " 1 7 1\nauthor-time soon\n\tx\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (BlameLine{"", "", "", 0}));
    EXPECT_EQ(lines[1], (BlameLine{"cccccccc", "", "", 7}));
    // 39 hex digits are no header
    EXPECT_EQ(parse_blame(std::string(39, 'd') + " 1 5 1\n\tz\n")[0].line_number, 0u);
}

TEST(GitBlameParser, DatesInClosedForm) {
    // Negative seconds are floored, so -1 is the last second of 1969. Years past 9999 print in
    // full, and both ends of the int64 range convert without overflow, the minimum giving a
    // negative year.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "1970-01-01"},
        {86399, "1970-01-01"},
        {86400, "1970-01-02"},
        {951782400, "2000-02-29"},
        {951868799, "2000-02-29"},
        {951868800, "2000-03-01"},
        {4107542400, "2100-03-01"},
        {253402300799, "9999-12-31"},
        {253402300800, "10000-01-01"},
        {-1, "1969-12-31"},
        {-62135596800, "0001-01-01"},
        {std::numeric_limits<std::int64_t>::max(), "292277026596-12-04"},
        {std::numeric_limits<std::int64_t>::min(), "-292277022657-01-27"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(utc_date_text(seconds), text) << seconds;
}

TEST(GitBlameParser, HugeAuthorTimeDoesNotHang) {
    const auto start = std::chrono::steady_clock::now();
    // The largest int64 time lies about 292 billion years out. The one-second bound shows the date
    // is reached without stepping through the years one at a time.
    const auto lines = parse_blame(std::string(40, 'e') + " 1 1 1\nauthor-time 9223372036854775807\n\tx\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].date, "292277026596-12-04");
}

TEST(GitBlameParser, MatchesTheYearByYearWalk) {
    // Gregorian leap rule: divisible by 4, and not by 100 unless also by 400.
    auto leap = [](std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); };
    std::int64_t y = 1970, m = 1, d = 1;
    const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (std::int64_t day = 0; day < 200000; ++day) {  // 1970 to 2517
        char expected[80];
        std::snprintf(expected, sizeof expected, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                      static_cast<long long>(m), static_cast<long long>(d));
        // Adding 43210 seconds places each sample near midday, away from both day boundaries, so
        // an off-by-one at midnight would not be hidden.
        ASSERT_EQ(utc_date_text(day * 86400 + 43210), expected) << day;
        // February gets a 29th day in leap years. Passing the month length rolls the day back to
        // 1, and month 13 rolls over the year.
        const int length = month_days[m - 1] + (m == 2 && leap(y) ? 1 : 0);
        if (++d > length) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
}

// --- ls-files ----------------------------------------------------------------------

TEST(GitLsFilesParser, OneTextPerLine) {
    // Each line is one path, with quoted names decoded. An empty line between entries is kept as
    // an empty path, a last entry without a newline is still read, and empty input gives nothing.
    EXPECT_EQ(parse_ls_files("a.rs\nsrc/b.rs\n\"q\\303\\251.txt\"\n"),
              (std::vector<std::string>{"a.rs", "src/b.rs", "q\xC3\xA9.txt"}));
    EXPECT_EQ(parse_ls_files("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(parse_ls_files("").empty());
}

}  // namespace
