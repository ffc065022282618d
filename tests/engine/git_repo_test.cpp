/*
 * Runs GitRepo against a real git repository, built fresh for each test in a temporary directory
 * under a fixed environment, so authors and dates are reproducible. Tests start from the
 * four-commit history made in SetUp and change the work tree with shell scripts where needed.
 * Results are compared either with literal expectations or with what the git command line prints
 * for the same question. The final tests put option-like or outside paths into revision and path
 * slots and check that no file is written and no outside content comes back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "git/repo.hpp"
#include "git/text.hpp"
#include "git_test_support.hpp"

using namespace tarvelline::git;
using git_test::TempDir;

namespace {

// A small history with fixed authors and dates:
//   C1 (Ada, 2001-02-03) "First commit": a.txt, src/sub/b.rs, "sp ace.txt"
//   C2 (Bob, 2001-02-04) "Second commit": a.txt line 2 changed, src/sub/b.rs -> src/b.rs
//   C3 (Ada, 2001-02-05) empty subject: a.txt line 4 added
//   C4 (Ada, 2001-02-06) "Latin-1 file": latin.txt, not UTF-8
class GitRepoFixture : public ::testing::Test {
protected:
    // Commits in SetUp that set no author or date take them from this environment; the first
    // commit's Ada and 2001-02-03 come from here.
    static void SetUpTestSuite() { git_test::use_fixed_git_environment(); }

    // C2 combines an edit of a.txt with a pure move, so rename detection sees an unchanged
    // src/b.rs. C3 uses an empty message, and C4 adds a file holding a byte that is not valid
    // UTF-8, for the decoding tests.
    void SetUp() override {
        root_ = dir_.path() / "repo";
        std::filesystem::create_directories(root_);
        sh(R"(
git init -q -b main
printf 'one\ntwo\nthree\n' > a.txt
mkdir -p src/sub && printf 'fn b() {}\n' > src/sub/b.rs
printf 'spaced\n' > 'sp ace.txt'
git add . && git commit -qm 'First commit'
printf 'one\nTWO\nthree\n' > a.txt && git mv src/sub/b.rs src/b.rs
GIT_AUTHOR_NAME=Bob GIT_AUTHOR_EMAIL=bob@example.com GIT_AUTHOR_DATE=2001-02-04T00:00:00Z \
  git commit -qam 'Second commit'
printf 'one\nTWO\nthree\nfour\n' > a.txt
GIT_AUTHOR_DATE=2001-02-05T00:00:00Z git commit -qa --allow-empty-message -m ''
printf 'caf\351\n' > latin.txt && git add latin.txt
GIT_AUTHOR_DATE=2001-02-06T00:00:00Z git commit -qm 'Latin-1 file'
)");
        // Opening must succeed before any test body runs. The repo is held in an optional so it
        // can be filled once the repository exists.
        auto opened = open_git_repo(root_.string());
        ASSERT_TRUE(opened.ok());
        repo_.emplace(std::move(opened).value());
    }

    void sh(std::string_view script) { git_test::sh(root_, script); }
    std::string sh_output(std::string_view script) { return git_test::sh_output(root_, script); }
    std::string hash_of(std::string_view rev) {
        return std::string(trim_whitespace(sh_output("git rev-parse " + std::string(rev))));
    }
    // Full and short hashes come from git itself, so only author, email, date and message are
    // written in by hand.
    CommitInfo commit(std::string_view rev, const char* author, const char* email, const char* date,
                      const char* message) {
        const std::string hash = hash_of(rev);
        return {hash, std::string(trim_whitespace(sh_output("git rev-parse --short " + hash))), author, email, date,
                message};
    }
    const GitRepo& repo() const { return *repo_; }

    TempDir dir_;
    std::filesystem::path root_;
    std::optional<GitRepo> repo_;
};

// Adds the error message to the failure when the result is not ok, then returns the value for
// comparison.
template <class T>
const T& ok(const GitResult<T>& result) {
    EXPECT_TRUE(result.ok()) << result.error().message();
    return result.value();
}

TEST_F(GitRepoFixture, BranchAndCommit) {
    EXPECT_EQ(ok(repo().current_branch()), "main");
    EXPECT_EQ(ok(repo().current_commit()), hash_of("HEAD"));
    // After a detached checkout, current_branch reports HEAD instead of failing, and
    // current_commit follows the new HEAD.
    sh("git checkout -q --detach HEAD~1");
    EXPECT_EQ(ok(repo().current_branch()), "HEAD");
    EXPECT_EQ(ok(repo().current_commit()), hash_of("HEAD"));
}

TEST_F(GitRepoFixture, StatusListsStagedUnstagedAndUntracked) {
    EXPECT_TRUE(ok(repo().status()).empty());
    // Leaves one change of each kind: an unstaged edit, a staged rename of a name with a space, a
    // staged deletion, an untracked file and a staged new file.
    sh(R"(
printf 'changed\n' >> a.txt
git mv 'sp ace.txt' space.txt
git rm -q latin.txt
printf 'new\n' > new.txt
printf 'staged\n' > staged.txt && git add staged.txt
)");
    const std::vector<FileChange> expected = {
        {"a.txt", std::nullopt, 0, 0, ChangeType::Modified},
        {"space.txt", "sp ace.txt", 0, 0, ChangeType::Renamed},  // git quotes it; the record does not
        {"latin.txt", std::nullopt, 0, 0, ChangeType::Deleted},
        {"staged.txt", std::nullopt, 0, 0, ChangeType::Added},
        {"new.txt", std::nullopt, 0, 0, ChangeType::Added},
    };
    auto records = ok(repo().status());
    // Porcelain order is git's; compare as git printed it.
    const std::string porcelain = sh_output("git status --porcelain");
    EXPECT_EQ(records, parse_status(porcelain));
    // Sorting both sides by path then checks the records themselves, whatever order git chose.
    std::sort(records.begin(), records.end(), [](auto& a, auto& b) { return a.path < b.path; });
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.path < b.path; });
    EXPECT_EQ(records, sorted);
}

TEST_F(GitRepoFixture, DiffFilesWithCountsAndRenames) {
    const std::vector<FileChange> expected = {
        {"a.txt", std::nullopt, 1, 1, ChangeType::Modified},
        {"src/b.rs", "src/sub/b.rs", 0, 0, ChangeType::Renamed},  // numstat: src/{sub => }/b.rs
    };
    // C1 to C2 replaces one line of a.txt, giving one addition and one deletion. The move is
    // reported as a rename with zero counts.
    EXPECT_EQ(ok(repo().diff_files("HEAD~3", "HEAD~2")), expected);
    EXPECT_TRUE(ok(repo().diff_files("HEAD", "HEAD")).empty());

    // A bad revision fails as CommandFailed, with git's stderr kept in detail, trailing newline
    // included.
    const auto unknown = repo().diff_files("HEAD", "no-such-rev");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().kind, GitError::Kind::CommandFailed);
    EXPECT_TRUE(unknown.error().detail.starts_with("fatal: bad revision 'no-such-rev'")) << unknown.error().detail;
    EXPECT_EQ(unknown.error().detail.back(), '\n');
}

TEST_F(GitRepoFixture, LogNewestFirstWithEmptySubjectKept) {
    const std::vector<CommitInfo> all = {
        commit("HEAD", "Ada", "ada@example.com", "2001-02-06", "Latin-1 file"),
        commit("HEAD~1", "Ada", "ada@example.com", "2001-02-05", ""),
        commit("HEAD~2", "Bob", "bob@example.com", "2001-02-04", "Second commit"),
        commit("HEAD~3", "Ada", "ada@example.com", "2001-02-03", "First commit"),
    };
    // Newest first: a limit above the history size returns all four commits, a limit of two the
    // newest two, and zero nothing.
    EXPECT_EQ(ok(repo().log(10)), all);
    EXPECT_EQ(ok(repo().log(2)), (std::vector<CommitInfo>{all[0], all[1]}));
    EXPECT_TRUE(ok(repo().log(0)).empty());
    // The count goes to git as it is; git refuses what it cannot take.
    const auto huge = repo().log(UINT64_MAX);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().message(), "Git command failed: fatal: '18446744073709551615': not a non-negative integer\n");
}

TEST_F(GitRepoFixture, FileLogFollowsRenamesAndKeepsEmptySubjects) {
    // a.txt changed in C1, C2 and C3, newest first. src/b.rs is followed across its move out of
    // src/sub, so both of its commits appear. last_modified_commit equals the first entry of the
    // file's history.
    const auto a_history = ok(repo().file_log("a.txt", 10));
    ASSERT_EQ(a_history.size(), 3u);
    EXPECT_EQ(a_history[0], commit("HEAD~1", "Ada", "ada@example.com", "2001-02-05", ""));
    EXPECT_EQ(a_history[2].message, "First commit");

    const auto b_history = ok(repo().file_log("src/b.rs", 10));
    ASSERT_EQ(b_history.size(), 2u);
    EXPECT_EQ(b_history[0].message, "Second commit");
    EXPECT_EQ(b_history[1].message, "First commit");

    EXPECT_EQ(ok(repo().file_log("a.txt", 1)).size(), 1u);
    EXPECT_EQ(ok(repo().last_modified_commit("a.txt")), a_history[0]);
    EXPECT_EQ(ok(repo().last_modified_commit("sp ace.txt")).message, "First commit");
}

TEST_F(GitRepoFixture, LastModifiedCommitOfANeverCommittedFile) {
    sh("printf 'x\\n' > fresh.txt");
    // A file git never recorded has no log entries, and that is reported as a parse error rather
    // than an empty success.
    const auto result = repo().last_modified_commit("fresh.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Parse error: No commits found");
}

TEST_F(GitRepoFixture, BlameCarriesAuthorsAcrossLines) {
    const std::string c1 = hash_of("HEAD~3").substr(0, 8);
    const std::string c2 = hash_of("HEAD~2").substr(0, 8);
    const std::string c3 = hash_of("HEAD~1").substr(0, 8);
    const std::vector<BlameLine> expected = {
        {c1, "Ada", "2001-02-03", 1},
        {c2, "Bob", "2001-02-04", 2},
        {c1, "Ada", "2001-02-03", 3},
        {c3, "Ada", "2001-02-05", 4},
    };
    EXPECT_EQ(ok(repo().blame("a.txt")), expected);

    // A path missing in HEAD fails with git's message passed through unchanged.
    const auto missing = repo().blame("nope.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "Git command failed: fatal: no such path 'nope.txt' in HEAD\n");
}

TEST_F(GitRepoFixture, LsFiles) {
    // Names come back unquoted in git's sorted order. A freshly initialised repository without
    // commits lists nothing instead of failing.
    EXPECT_EQ(ok(repo().ls_files()), (std::vector<std::string>{"a.txt", "latin.txt", "sp ace.txt", "src/b.rs"}));
    TempDir empty;
    git_test::sh(empty.path(), "git init -q -b main");
    EXPECT_TRUE(ok(open_git_repo(empty.str()).value().ls_files()).empty());
}

TEST_F(GitRepoFixture, DiffTextsAreGitsOutputUnchanged) {
    // The diff methods return git's text byte for byte, so each is compared with the same git diff
    // run from the shell.
    EXPECT_EQ(ok(repo().diff_content("HEAD~3", "HEAD~2", "a.txt")), sh_output("git diff HEAD~3 HEAD~2 -- a.txt"));
    EXPECT_TRUE(ok(repo().diff_content("HEAD~3", "HEAD~2", "a.txt")).find("+TWO\n") != std::string::npos);
    EXPECT_EQ(ok(repo().all_uncommitted_diffs()), "");

    // One unstaged edit and one staged edit. The uncommitted diffs compare against HEAD, so staged
    // changes show up in them as well.
    sh("printf 'five\\n' >> a.txt && printf 'more\\n' >> 'sp ace.txt' && git add 'sp ace.txt'");
    EXPECT_EQ(ok(repo().uncommitted_diff("a.txt")), sh_output("git diff HEAD -- a.txt"));
    EXPECT_EQ(ok(repo().all_uncommitted_diffs()), sh_output("git diff HEAD"));
    EXPECT_TRUE(ok(repo().all_uncommitted_diffs()).find("+more") != std::string::npos);
}

TEST_F(GitRepoFixture, HasChanges) {
    // has_changes is true for untracked files and tracked edits, and stays false for an unchanged
    // file while others in the tree change.
    EXPECT_FALSE(ok(repo().has_changes("a.txt")));
    sh("printf 'x\\n' > untracked.txt && printf 'y\\n' >> latin.txt");
    EXPECT_TRUE(ok(repo().has_changes("untracked.txt")));
    EXPECT_TRUE(ok(repo().has_changes("latin.txt")));
    EXPECT_FALSE(ok(repo().has_changes("a.txt")));
}

TEST_F(GitRepoFixture, FileChangeFrequency) {
    // Only commits inside the given number of days before now count. The 2001 history falls
    // outside 30 days and inside 20000, and src/b.rs also counts its commit under the old name.
    EXPECT_EQ(ok(repo().file_change_frequency("a.txt", 30)), 0u);  // the history is from 2001
    EXPECT_EQ(ok(repo().file_change_frequency("a.txt", 20000)), 3u);
    EXPECT_EQ(ok(repo().file_change_frequency("src/b.rs", 20000)), 2u);
    EXPECT_EQ(ok(repo().file_change_frequency("a.txt", 0)), 0u);
}

TEST_F(GitRepoFixture, FileAtRef) {
    EXPECT_EQ(ok(repo().file_at_ref("a.txt", "HEAD~3")), "one\ntwo\nthree\n");
    // Any revision form works as a ref, and the path is taken as it was at that ref, so the old
    // name still reads.
    EXPECT_EQ(ok(repo().file_at_ref("src/sub/b.rs", "main~3")), "fn b() {}\n");

    // Content that is not valid UTF-8 fails as a parse error naming the byte offset. A path absent
    // at the ref fails as a command failure carrying git's stderr.
    const auto latin = repo().file_at_ref("latin.txt", "HEAD");
    ASSERT_FALSE(latin.ok());
    EXPECT_EQ(latin.error().message(), "Parse error: invalid utf-8 sequence of 1 bytes from index 3");

    const auto missing = repo().file_at_ref("latin.txt", "HEAD~1");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, GitError::Kind::CommandFailed);
    EXPECT_EQ(missing.error().detail.back(), '\n');
}

TEST_F(GitRepoFixture, HunksBetweenRevisions) {
    // C1 to C3 folds both edits of a.txt into one hunk, numbered on the old and new sides.
    const auto hunks = ok(repo().diff_hunks("HEAD~3", "HEAD~1"));
    ASSERT_EQ(hunks.size(), 1u);  // the rename has no hunk
    EXPECT_EQ(hunks[0].path, "a.txt");
    EXPECT_EQ(hunks[0].header, "@@ -1,3 +1,4 @@");
    EXPECT_EQ(hunks[0].lines, (std::vector<DiffLine>{
                                  {"one", 1, 1, DiffLineKind::Context},
                                  {"two", 2, std::nullopt, DiffLineKind::Remove},
                                  {"TWO", std::nullopt, 2, DiffLineKind::Add},
                                  {"three", 3, 3, DiffLineKind::Context},
                                  {"four", std::nullopt, 4, DiffLineKind::Add},
                              }));
    // Limited to the new name, the rename has no partner and reads as an added file.
    const auto added = ok(repo().diff_hunks("HEAD~3", "HEAD~1", "src/b.rs"));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].path, "src/b.rs");
    EXPECT_EQ(added[0].lines, (std::vector<DiffLine>{{"fn b() {}", std::nullopt, 1, DiffLineKind::Add}}));
    // Limiting to a.txt gives the same hunk as the unlimited diff.
    EXPECT_EQ(ok(repo().diff_hunks("HEAD~3", "HEAD~1", "a.txt")), hunks);
    EXPECT_TRUE(ok(repo().diff_hunks("HEAD", "HEAD")).empty());
}

TEST_F(GitRepoFixture, UncommittedAndStagedHunks) {
    // a.txt gets a staged line and sp ace.txt an unstaged one. Staged hunks see only the first,
    // and uncommitted hunks see both, in path order.
    sh("printf 'staged\\n' >> a.txt && git add a.txt && printf 'more\\n' >> 'sp ace.txt'");
    const auto staged = ok(repo().staged_hunks());
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0].path, "a.txt");
    EXPECT_EQ(staged[0].lines.back(), (DiffLine{"staged", std::nullopt, 5, DiffLineKind::Add}));

    const auto uncommitted = ok(repo().uncommitted_hunks());
    ASSERT_EQ(uncommitted.size(), 2u);
    EXPECT_EQ(uncommitted[0].path, "a.txt");
    EXPECT_EQ(uncommitted[1].path, "sp ace.txt");  // without git's trailing tab
    EXPECT_EQ(uncommitted[1].lines.back(), (DiffLine{"more", std::nullopt, 2, DiffLineKind::Add}));

    EXPECT_EQ(ok(repo().uncommitted_hunks("sp ace.txt")).size(), 1u);
    EXPECT_TRUE(ok(repo().staged_hunks("sp ace.txt")).empty());
}

TEST_F(GitRepoFixture, RemovedLineThatLooksLikeAFileHeader) {
    // Real git output in which a removed line starts with -- and an added one with ++. Inside the
    // hunk, both must read as content and not as file headers.
    sh(R"(
printf -- '-- a/x\nkeep\n' > notes.md && git add notes.md && git commit -qm notes
printf -- 'keep\n++ b/y\n' > notes.md
)");
    const auto hunks = ok(repo().uncommitted_hunks("notes.md"));
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(hunks[0].path, "notes.md");
    EXPECT_EQ(hunks[0].lines, (std::vector<DiffLine>{
                                  {"-- a/x", 1, std::nullopt, DiffLineKind::Remove},
                                  {"keep", 2, 1, DiffLineKind::Context},
                                  {"++ b/y", std::nullopt, 2, DiffLineKind::Add},
                              }));
}

// A directory holding an empty .git opens without error. The failure appears only when the first
// git command runs, with git's message passed through.
TEST_F(GitRepoFixture, RejectedDotGitOpensAndFailsOnFirstUse) {
    TempDir bogus;
    std::filesystem::create_directories(bogus.path() / ".git");
    const auto opened = open_git_repo(bogus.str());
    ASSERT_TRUE(opened.ok());
    const auto branch = opened.value().current_branch();
    ASSERT_FALSE(branch.ok());
    EXPECT_TRUE(branch.error().message().starts_with("Git command failed: fatal: not a git repository"))
        << branch.error().message();
    EXPECT_EQ(branch.error().message().back(), '\n');
}

// --- injection ---------------------------------------------------------------------

TEST_F(GitRepoFixture, OptionLikeRevisionsWriteNothing) {
    // Every revision slot is given an --output option. Each call must fail and the target file
    // must never appear, which shows the text reaches git as a revision and not as an option.
    const auto target = dir_.path() / "written-by-git";
    const std::string output_option = "--output=" + target.string();

    const auto diff = repo().diff_content(output_option, "HEAD", "a.txt");
    ASSERT_FALSE(diff.ok());
    EXPECT_EQ(diff.error().kind, GitError::Kind::CommandFailed);
    EXPECT_FALSE(repo().diff_content("HEAD~1", output_option, "a.txt").ok());
    EXPECT_FALSE(repo().file_at_ref("a.txt", output_option).ok());
    EXPECT_FALSE(repo().diff_files(output_option, "HEAD").ok());
    EXPECT_FALSE(repo().diff_hunks("HEAD", output_option).ok());
    EXPECT_FALSE(std::filesystem::exists(target));

    // Option-like paths are paths.
    EXPECT_EQ(ok(repo().uncommitted_diff(output_option)), "");
    // A path that looks like an option names no file, so the path-limited queries succeed empty or
    // report no change, and blame fails.
    EXPECT_FALSE(ok(repo().has_changes(output_option)));
    EXPECT_TRUE(ok(repo().diff_hunks("HEAD~1", "HEAD", output_option)).empty());
    EXPECT_EQ(ok(repo().diff_content("HEAD~1", "HEAD", output_option)), "");
    EXPECT_FALSE(repo().blame(output_option).ok());
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(GitRepoFixture, NothingOutsideTheRepositoryIsRead) {
    // Files outside the repository hold marker text. Diff calls given --no-index or outside paths
    // in revision slots must fail without that text showing up in their errors.
    const auto outside_a = dir_.path() / "outside-a.txt";
    const auto outside_b = dir_.path() / "outside-b.txt";
    git_test::write_file(outside_a, "secret one\n");
    git_test::write_file(outside_b, "secret two\n");
    const std::string a = outside_a.string(), b = outside_b.string();

    EXPECT_FALSE(repo().diff_content("--no-index", a, b).ok());
    EXPECT_FALSE(repo().diff_files("--no-index", a).ok());
    EXPECT_FALSE(repo().diff_hunks("--no-index", a, b).ok());

    // Two outside paths in the revision slots would make git diff switch to --no-index
    // on its own; they must be taken as (bad) revisions.
    const auto files = repo().diff_files(a, b);
    ASSERT_FALSE(files.ok());
    EXPECT_EQ(files.error().detail.find("secret"), std::string::npos);
    const auto hunks = repo().diff_hunks(a, b);
    ASSERT_FALSE(hunks.ok());
    EXPECT_EQ(hunks.error().detail.find("secret"), std::string::npos);
    const auto text = repo().diff_content(a, b, "a.txt");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().detail.find("secret"), std::string::npos);
}

}  // namespace
