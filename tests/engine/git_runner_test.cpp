/*
 * Checks how git commands are built, guarded, started, bounded and interrupted, and how a
 * repository's index and `.git` entry are inspected. The command-building and guard tests call the
 * pure builders directly and compare whole argument vectors. The GitRunner fixture puts a shell
 * script named `git` first on PATH that records its arguments, directory and stdin, then replays
 * prepared output, so run_git's exact argument order and error texts can be checked. The
 * ChildLimits and ChildInterruption tests run `sh` through run_captured to watch process groups,
 * limits, environment overrides and interruption. GitChildLimits and the index tests drive a real
 * git repository under a fixed git environment.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "git/caller_watch.hpp"
#include "git/command.hpp"
#include "git/configured_programs.hpp"
#include "git/error.hpp"
#include "git/git_child.hpp"
#include "git/interruption.hpp"
#include "git/process.hpp"
#include "git/repo.hpp"
#include "git/submodules.hpp"
#include "git/runner.hpp"
#include "git_test_support.hpp"

using namespace tarvelline::git;
using git_test::TempDir;

namespace {

using namespace std::string_literals;

// --- command building --------------------------------------------------------------

std::vector<std::string> args_of(const GitCommand& command) {
    // Any build error is recorded as a test failure and an empty vector comes back, so the
    // caller's comparison fails visibly instead of calling value() on an error.
    auto built = command.arguments();
    EXPECT_TRUE(built.ok()) << built.error().message();
    return built.ok() ? built.value() : std::vector<std::string>{};
}

// Words added with arg() come first; revisions come after "--end-of-options"; paths come after
// "--". So a value that looks like an option can only ever be read as a revision or a path.
TEST(GitCommandBuilding, RevisionsAndPathsCannotActAsOptions) {
    using V = std::vector<std::string>;
    EXPECT_EQ(args_of(GitCommand("rev-parse").arg("HEAD")), (V{"rev-parse", "HEAD"}));
    EXPECT_EQ(args_of(GitCommand("status").arg("--porcelain").path("--output=x")),
              (V{"status", "--porcelain", "--", "--output=x"}));
    // Trace: "-U3" is a fixed word, "a" and "b" follow "--end-of-options", and "p" follows "--".
    // That gives diff -U3 --end-of-options a b -- p.
    EXPECT_EQ(args_of(GitCommand("diff").arg("-U3").revision("a").revision("b").path("p")),
              (V{"diff", "-U3", "--end-of-options", "a", "b", "--", "p"}));
    // "--" always follows revisions, so two outside paths never turn into --no-index.
    EXPECT_EQ(args_of(GitCommand("diff").arg("--numstat").revision("/etc/passwd").revision("/etc/hosts")),
              (V{"diff", "--numstat", "--end-of-options", "/etc/passwd", "/etc/hosts", "--"}));
    // Fixed words always precede caller values, whatever the call order.
    EXPECT_EQ(args_of(GitCommand("diff").path("p").arg("-U3").arg("HEAD")), (V{"diff", "-U3", "HEAD", "--", "p"}));
}

// The refusal happens in arguments(), not in revision(). A lone "-" is refused as well, and the
// error kind is CommandFailed with the offending revision quoted.
TEST(GitCommandBuilding, RevisionBeginningWithDashIsRefused) {
    for (const char* rev : {"--output=/tmp/x", "--no-index", "-p", "-"}) {
        const auto built = GitCommand("diff").revision("HEAD").revision(rev).arguments();
        ASSERT_FALSE(built.ok()) << rev;
        EXPECT_EQ(built.error().kind, GitError::Kind::CommandFailed);
        EXPECT_EQ(built.error().message(),
                  std::string("Git command failed: refusing revision '") + rev + "': a revision may not begin with '-'");
    }
    // Only the first character is checked: an empty revision and one with an inner dash both
    // build.
    EXPECT_TRUE(GitCommand("diff").revision("").revision("a-b").arguments().ok());
}

// Each kind has its own prefix, and the detail is appended verbatim, so a trailing newline or an
// empty detail is kept as it is.
TEST(GitErrorText, ThreeDisplayTexts) {
    EXPECT_EQ(GitError::not_a_repository().message(), "Not a git repository");
    EXPECT_EQ(GitError::command_failed("fatal: x\n").message(), "Git command failed: fatal: x\n");
    EXPECT_EQ(GitError::command_failed("").message(), "Git command failed: ");
    EXPECT_EQ(GitError::parse("No commits found").message(), "Parse error: No commits found");
}

// --- the options that keep configured programs from running ---------------------------

// What every command gets when the configuration names no filter driver or protocol.
const std::vector<std::string> kGuard{"-c", "core.fsmonitor=false",     "-c", "core.hooksPath=/dev/null",
                                      "-c", "log.showSignature=false", "-c", "protocol.allow=never",
                                      "--no-optional-locks"};

// The directory is where relative path settings are resolved. On a parse failure the failure is
// recorded and an empty vector is returned, so the caller's comparison fails too.
std::vector<std::string> guard_of(std::string_view config_output, std::string_view directory = "/") {
    const auto names = configured_names(config_output, directory);
    EXPECT_TRUE(names.ok()) << names.error().message();
    return names.ok() ? program_guard_options(names.value()) : std::vector<std::string>{};
}

TEST(ProgramGuard, OverridesEveryConfiguredFilterDriverAndProtocol) {
    using V = std::vector<std::string>;
    // With no configured keys, the guard is exactly the fixed option set.
    EXPECT_EQ(guard_of(""), kGuard);
    // Entries as `git config -z --get-regexp` prints them: section and name in lower
    // case, the subsection as written (dots, spaces, quotes, empty), a newline and the
    // value unless there is none; each driver once, sorted.
    const std::string output = "filter.lfs.clean\ngit-lfs clean -- %f\0filter.lfs.process\ngit-lfs\0"
                               "filter.a.b c\".required\0filter..smudge\nx\0protocol.file.allow\nalways\0"
                               "protocol.version\n2\0filter.clean\nx\0core.fsmonitor\nx\0filterx.y.clean\nx\0"
                               "protocol.ext::x.allow\nuser\0"s;
    // The expectation starts from the fixed options without the trailing "--no-optional-locks".
    // Per-driver and per-protocol overrides are inserted before that flag, which always stays
    // last.
    V expected(kGuard.begin(), kGuard.end() - 1);
    // The drivers sort as "", "a.b c\"" and "lfs", and each gets four blanking overrides. Entries
    // with no subsection ("filter.clean"), another section ("filterx"), "protocol.version" and
    // "core.fsmonitor" add nothing beyond the fixed set.
    for (const char* driver : {"", "a.b c\"", "lfs"}) {
        const std::string prefix = std::string("filter.") + driver + ".";
        expected.insert(expected.end(), {"-c", prefix + "clean=", "-c", prefix + "smudge=", "-c",
                                         prefix + "process=", "-c", prefix + "required=false"});
    }
    // The two protocol subsections also come out sorted. "protocol.allow=never" is already in the
    // fixed part, so only subsection-specific allow keys are added here.
    expected.insert(expected.end(), {"-c", "protocol.ext::x.allow=never", "-c", "protocol.file.allow=never",
                                     "--no-optional-locks"});
    EXPECT_EQ(guard_of(output), expected);
}

// One entry with '=' in its subsection fails the whole read, even when a valid entry comes before
// it, because no `-c key=value` word can name that key.
TEST(ProgramGuard, RefusesANameTheCommandLineCannotCarry) {
    // `-c filter.a=b.clean=` would set the key "filter.a" and leave the driver as it is.
    for (const std::string& output : {"filter.x.clean\nx\0filter.a=b.clean\nx"s, "protocol.=.allow\nalways"s}) {
        const auto names = configured_names(output, "/");
        ASSERT_FALSE(names.ok()) << output;
        EXPECT_EQ(names.error().kind, GitError::Kind::CommandFailed);
        EXPECT_NE(names.error().message().find("cannot be overridden"), std::string::npos);
    }
}

// Path settings that point at a FIFO or at a device other than the null device are redirected to
// /dev/null, under git's mixed-case key name. HOME is pointed at the temporary directory so that
// "~/fifo" resolves to the FIFO made here.
TEST(ProgramGuard, PathSettingsNamingASpecialFileReadTheNullDevice) {
    TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    git_test::write_file(dir.path() / "regular", "x\n");
    ASSERT_EQ(::mkfifo((dir.path() / "relative-fifo").c_str(), 0600), 0);
    const char* home = std::getenv("HOME");
    // The previous HOME is kept so it can be restored after the loop. If HOME was unset, it is
    // unset again.
    const std::optional<std::string> old_home = home ? std::optional<std::string>(home) : std::nullopt;
    ::setenv("HOME", dir.str().c_str(), 1);
    struct Case {
        std::string output;
        std::vector<std::string> overrides;
    };
    const Case cases[] = {
        {"core.excludesfile\n" + fifo, {"core.excludesFile=/dev/null"}},
        {"core.attributesfile\n" + fifo, {"core.attributesFile=/dev/null"}},
        {"diff.orderfile\n/dev/zero", {"diff.orderFile=/dev/null"}},
        {"mailmap.file\n" + fifo, {"mailmap.file=/dev/null"}},
        // A relative path is the work tree's; the last value is the one git reads.
        {"core.excludesfile\nrelative-fifo", {"core.excludesFile=/dev/null"}},
        {"core.excludesfile\n" + fifo + "\0core.excludesfile\nregular"s, {}},
        {"core.excludesfile\nregular\0core.excludesfile\n"s + fifo, {"core.excludesFile=/dev/null"}},
        // "~/" is the home directory, as git expands it.
        {"mailmap.file\n~/fifo", {"mailmap.file=/dev/null"}},
        // Missing files, directories and settings without a value are no special files.
        {"core.excludesfile\nmissing\0diff.orderfile\n"s + dir.str() + "\0mailmap.file"s, {}},
        // The null device reads as empty at once; any other device is special.
        {"core.excludesfile\n/dev/null", {}},
    };
    // For each case the expectation is the fixed options without the trailing flag, plus one "-c"
    // pair per override, then "--no-optional-locks".
    for (const Case& c : cases) {
        const auto names = configured_names(c.output, dir.str());
        // A case whose read fails is reported and skipped, so the remaining cases still run.
        if (!names.ok()) {
            ADD_FAILURE() << c.output;
            continue;
        }
        std::vector<std::string> expected(kGuard.begin(), kGuard.end() - 1);
        for (const std::string& o : c.overrides) expected.insert(expected.end(), {"-c", o});
        expected.push_back("--no-optional-locks");
        EXPECT_EQ(program_guard_options(names.value()), expected) << c.output;
    }
    // HOME is restored before the blame check, which does not depend on it.
    if (old_home) ::setenv("HOME", old_home->c_str(), 1);
    else ::unsetenv("HOME");
    // Blame reads every file blame.ignoreRevsFile names: no override can leave one out.
    const auto names = configured_names("blame.ignorerevsfile\nregular\0blame.ignorerevsfile\n\0"
                                        "blame.ignorerevsfile\n"s + fifo, dir.str());
    // The three values, including an empty one, yield one special setting marked not overridable.
    // A single override would replace every value git reads, but git reads them all, so the FIFO
    // value cannot be singled out.
    ASSERT_EQ(names.value().special_settings.size(), 1u);
    EXPECT_FALSE(names.value().special_settings[0].overridable);
    EXPECT_EQ(names.value().special_settings[0].key, "blame.ignoreRevsFile");
}

// --- running a fake git --------------------------------------------------------------

// A `git` first on PATH that records its arguments, working directory and stdin, then
// prints the files "out" and "err" byte for byte and exits with the code in "code".
class GitRunner : public ::testing::Test {
protected:
    // The script writes its arguments NUL-separated, its physical working directory, and the
    // target of its fd 0 as seen through /proc. It then replays "out", "err" and "code". The PATH
    // override is made last, once the script exists.
    void SetUp() override {
        bin_ = dir_.path() / "bin";
        repo_ = dir_.path() / "repo";
        std::filesystem::create_directories(repo_);
        set_script(
            "printf '%s\\0' \"$@\" > \"$D/args\"\n"
            "pwd -P > \"$D/cwd\"\n"
            "readlink /proc/$$/fd/0 > \"$D/stdin\"\n"
            "cat \"$D/out\"\n"
            "cat \"$D/err\" >&2\n"
            "exit $(cat \"$D/code\")\n");
        respond("", "", 0);
        path_ = std::make_unique<git_test::PathOverride>(bin_.string());
    }
    // Ends the PATH override before the temporary directory goes away.
    void TearDown() override { path_.reset(); }

    // The configuration read that precedes every command finds no key, and the
    // index listing before a command that looks into submodules finds none.
    void set_script(const std::string& body) {
        // Each script sets D to the quoted temporary directory and starts with kQuietReads. That
        // way the configuration read and the index listing answer before the body runs and never
        // overwrite "args".
        git_test::write_executable(bin_ / "git", "#!/bin/sh\nD=" + git_test::shell_quote(dir_.str()) + "\n" +
                                                     kQuietReads + body);
    }
    // Matching on " $* " with spaces around it finds the words wherever they sit among the
    // arguments. Exit 1 for `config --get-regexp` means no key matched, so the runner then uses
    // only the fixed guard.
    static constexpr const char* kQuietReads =
        "case \" $* \" in *\" config -z --get-regexp \"*) exit 1;; *\" ls-files -z --stage \"*) exit 0;; esac\n";
    // Sets what the next script run prints to stdout and stderr and the code it exits with.
    void respond(std::string_view out, std::string_view err, int code) {
        git_test::write_file(dir_.path() / "out", out);
        git_test::write_file(dir_.path() / "err", err);
        git_test::write_file(dir_.path() / "code", std::to_string(code));
    }
    GitResult<std::string> run(const GitCommand& command) { return run_git(repo_.string(), command); }
    // The options that pin every run to the repository's root, then `args`.
    std::vector<std::string> pinned(std::vector<std::string> args) {
        // The runner pins to the resolved root, so the expectation canonicalizes too. --git-dir
        // and --work-tree come before every other word.
        const std::string root = std::filesystem::canonical(repo_).string();
        args.insert(args.begin(), {"--git-dir=" + root + "/.git", "--work-tree=" + root});
        return args;
    }
    // Each recorded argument ends in a NUL, so the loop stops exactly at the end. For example,
    // "a\0\0" yields "a" and "". An empty argument therefore survives as two NULs in a row.
    std::vector<std::string> recorded_args() {
        const std::string raw = git_test::read_file(dir_.path() / "args");
        std::vector<std::string> args;
        for (std::size_t pos = 0; pos < raw.size();) {
            const std::size_t end = raw.find('\0', pos);
            args.push_back(raw.substr(pos, end - pos));
            pos = end + 1;
        }
        return args;
    }

    TempDir dir_;
    std::filesystem::path bin_, repo_;
    std::unique_ptr<git_test::PathOverride> path_;
};

TEST_F(GitRunner, PassesArgumentsVerbatimInTheRepositoryWithNullStdin) {
    // Stdout keeps its non-ASCII bytes and CR LF unchanged. The stderr warning on a successful run
    // is dropped from the result.
    respond("out \xC3\xA9\r\nline2\n", "warning: ignored\n", 0);
    const auto result = run(GitCommand("log").arg("a b").arg("'q'").arg("$HOME").arg("*").arg(""));
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result.value(), "out \xC3\xA9\r\nline2\n");  // unchanged, warnings dropped
    std::vector<std::string> expected = kGuard;
    // For log, the runner injects "--no-ext-diff", "--no-textconv" and "--submodule=short" right
    // after the subcommand. The caller's words follow unchanged, since no shell sees them, so
    // spaces, quotes, "$HOME" and "*" are not expanded.
    expected.insert(expected.end(),
                    {"log", "--no-ext-diff", "--no-textconv", "--submodule=short", "a b", "'q'", "$HOME", "*", ""});
    EXPECT_EQ(recorded_args(), pinned(expected));
    EXPECT_EQ(git_test::read_file(dir_.path() / "cwd"), repo_.string() + "\n");
    // The child's stdin is the null device, so a git that prompts reads end of file instead of
    // waiting.
    EXPECT_EQ(git_test::read_file(dir_.path() / "stdin"), "/dev/null\n");
}

// This script has no kQuietReads. It spots the configuration read by "$3", since the two pinning
// options occupy "$1" and "$2". Each run is appended to "log" so the order of reads and commands
// can be checked.
TEST_F(GitRunner, ConfiguredDriversAreOverriddenAndAFailedReadRunsNothing) {
    // The fake answers the configuration read from the files "config-out" and "config-code"
    // and logs each run as "config" or "command".
    git_test::write_executable(bin_ / "git", "#!/bin/sh\nD=" + git_test::shell_quote(dir_.str()) + "\n" +
                                                 "if [ \"$3\" = config ]; then echo config >> \"$D/log\"; "
                                                 "cat \"$D/config-out\"; echo 'fatal: bad config' >&2; "
                                                 "exit $(cat \"$D/config-code\"); fi\n"
                                                 "echo command >> \"$D/log\"\n"
                                                 "printf '%s\\0' \"$@\" > \"$D/args\"\n");
    // A driver named only through its process key still gets all four keys overridden.
    git_test::write_file(dir_.path() / "config-out", "filter.lfs.process\ngit-lfs filter-process\0"s);
    git_test::write_file(dir_.path() / "config-code", "0");
    ASSERT_TRUE(run(GitCommand("ls-files")).ok());
    std::vector<std::string> expected(kGuard.begin(), kGuard.end() - 1);
    expected.insert(expected.end(), {"-c", "filter.lfs.clean=", "-c", "filter.lfs.smudge=", "-c", "filter.lfs.process=",
                                     "-c", "filter.lfs.required=false", "--no-optional-locks", "ls-files"});
    EXPECT_EQ(recorded_args(), pinned(expected));

    // One operation of several commands reads the configuration once.
    std::filesystem::create_directories(repo_ / ".git");
    std::filesystem::remove(dir_.path() / "log");
    ASSERT_TRUE(open_git_repo(repo_.string()).value().diff_files("a", "b").ok());
    EXPECT_EQ(git_test::read_file(dir_.path() / "log"), "config\ncommand\ncommand\n");

    std::filesystem::remove(dir_.path() / "log");
    // Exit 128 from the configuration read fails the whole run with that read's stderr, and the
    // command itself is never started: the log holds only "config".
    git_test::write_file(dir_.path() / "config-code", "128");
    const auto result = run(GitCommand("ls-files"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: fatal: bad config\n");
    EXPECT_EQ(git_test::read_file(dir_.path() / "log"), "config\n");
}

// On failure, stdout is ignored and the message is the prefix plus the entire stderr. Whitespace
// and blank lines are kept, and undecodable bytes are replaced instead of refusing the run.
TEST_F(GitRunner, FailureCarriesWholeStandardError) {
    struct Case { const char* err; int code; const char* message; };
    const Case cases[] = {
        {"fatal: not a git repository (or any of the parent directories): .git\n", 128,
         "Git command failed: fatal: not a git repository (or any of the parent directories): .git\n"},
        {"", 1, "Git command failed: "},
        {"  spaced  \n\n", 2, "Git command failed:   spaced  \n\n"},
        {"bad \xFF\xFE byte \xE2\x82", 1, "Git command failed: bad \xEF\xBF\xBD\xEF\xBF\xBD byte \xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        respond("ignored output", c.err, c.code);
        const auto result = run(GitCommand("status"));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, GitError::Kind::CommandFailed);
        EXPECT_EQ(result.error().message(), c.message);
    }
}

TEST_F(GitRunner, EmptyOutputSucceeds) {
    respond("", "", 0);
    const auto result = run(GitCommand("ls-files"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), "");
}

// Stdout, unlike stderr, must be valid UTF-8. In the first case the bad sequence starts at byte
// offset 4, right after "abc\n". In the second, a sequence cut off at the end is reported as
// incomplete from offset 3.
TEST_F(GitRunner, InvalidUtf8OutputIsAParseError) {
    respond("abc\n\xC3\x28", "", 0);
    auto result = run(GitCommand("show"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, GitError::Kind::Parse);
    EXPECT_EQ(result.error().message(), "Parse error: invalid utf-8 sequence of 1 bytes from index 4");

    respond("abc\xF0\x9F\x98", "", 0);
    result = run(GitCommand("show"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Parse error: incomplete utf-8 byte sequence from index 3");
}

// 300000 bytes is more than a pipe buffer holds. Stderr is written first, then stdout, then stderr
// again, so only a reader that drains both streams at once lets the script finish.
TEST_F(GitRunner, DrainsBothStreamsBeyondThePipeBuffer) {
    // Each stream gets 300000 bytes; the one written first would block a reader that
    // waited on the other.
    set_script(
        "head -c 300000 /dev/zero | tr '\\0' e >&2\n"
        "head -c 300000 /dev/zero | tr '\\0' o\n"
        "head -c 300000 /dev/zero | tr '\\0' E >&2\n"
        "exit $(cat \"$D/code\")\n");
    respond("", "", 0);
    auto result = run(GitCommand("log"));
    ASSERT_TRUE(result.ok()) << result.error().message().substr(0, 200);
    EXPECT_EQ(result.value(), std::string(300000, 'o'));

    respond("", "", 1);
    result = run(GitCommand("log"));
    ASSERT_FALSE(result.ok());
    // The failure detail holds both stderr bursts in the order they were written.
    EXPECT_EQ(result.error().detail, std::string(300000, 'e') + std::string(300000, 'E'));
}

// A child killed by a signal has no exit code, yet still gives a CommandFailed error carrying the
// stderr it wrote before dying.
TEST_F(GitRunner, KilledBySignalIsAFailure) {
    set_script("printf 'dying\\n' >&2\nkill -KILL $$\n");
    const auto result = run(GitCommand("status"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: dying\n");
}

TEST_F(GitRunner, ChildGetsDefaultSigpipeEvenWhenWeIgnoreIt) {
    // With SIGPIPE ignored, `yes` would complain about a broken pipe on stderr.
    set_script("yes | head -n 1 > /dev/null\nexit 3\n");
    // The signal is ignored only around the run and restored before the assertions. The empty
    // stderr shows that `yes` died quietly from the default SIGPIPE action in the child.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const auto result = run(GitCommand("status"));
    std::signal(SIGPIPE, previous);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: ");
}

// A NUL in an argument or in the directory cannot pass to exec. The run is refused before anything
// starts, and the marker the script would touch stays absent.
TEST_F(GitRunner, NulByteStartsNoProcess) {
    const std::string marker = (dir_.path() / "started").string();
    set_script("touch " + git_test::shell_quote(marker) + "\n");
    for (const auto& [dir, arg] : {std::pair<std::string, std::string>{repo_.string(), std::string("a\0b", 3)},
                                   {repo_.string() + std::string("\0x", 2), "status"}}) {
        const auto result = run_git(dir, GitCommand("show").arg(arg));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), "Git command failed: nul byte found in provided data");
    }
    // This 15-byte revision starts with 'H', so the dash check passes it and the NUL check refuses
    // it.
    const auto result = run(GitCommand("diff").revision(std::string("HEAD\0--output=x", 15)));
    EXPECT_EQ(result.error().message(), "Git command failed: nul byte found in provided data");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// The revision is refused while arguments are built, so the diff command never runs and the marker
// is never touched.
TEST_F(GitRunner, RefusedRevisionStartsNoProcess) {
    const std::string marker = (dir_.path() / "started").string();
    set_script("touch " + git_test::shell_quote(marker) + "\n");
    const auto result = run(GitCommand("diff").revision("--no-index").revision("HEAD"));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Spawn failures report the system's error text and errno: here the lookup finds no `git` and
// gives error 2.
TEST_F(GitRunner, MissingGitGivesTheSystemError) {
    TempDir empty;
    git_test::PathOverride only_empty(empty.str(), false);
    const auto result = run(GitCommand("status"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: No such file or directory (os error 2)");
}

TEST_F(GitRunner, MissingDirectoryGivesTheSystemError) {
    const auto result = run_git((dir_.path() / "nowhere").string(), GitCommand("status"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: No such file or directory (os error 2)");
}

// A `git` file without execute permission gives error 13.
TEST_F(GitRunner, NonExecutableGitIsPermissionDenied) {
    TempDir other;
    git_test::write_file(other.path() / "git", "#!/bin/sh\n");
    git_test::PathOverride only_other(other.str(), false);
    const auto result = run(GitCommand("status"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: Permission denied (os error 13)");
}

// Relative PATH entries would be resolved against the repository, where the child starts. The
// planted script there must never run, and each of the three entries makes the run fail.
TEST_F(GitRunner, RelativePathEntriesNeverFindAGitInsideTheRepository) {
    // PATH "." and "" name the caller's directory, as in a shell; the repository's own
    // files must not be run because git starts there.
    const std::string marker = (dir_.path() / "planted-ran").string();
    git_test::write_executable(repo_ / "git", "#!/bin/sh\ntouch " + git_test::shell_quote(marker) + "\n");
    for (const char* path : {".", "", "bin-in-repo"}) {
        git_test::PathOverride relative(path, false);
        const auto result = run(GitCommand("status"));
        EXPECT_FALSE(result.ok()) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// PATH is looked up on each call: a directory put in front after the first run supplies the `git`
// for the second.
TEST_F(GitRunner, PathIsReadAtCallTime) {
    respond("first\n", "", 0);
    ASSERT_EQ(run(GitCommand("x")).value(), "first\n");
    TempDir second;
    git_test::write_executable(second.path() / "git", "#!/bin/sh\necho second\n");
    git_test::PathOverride front(second.str());
    ASSERT_EQ(run(GitCommand("x")).value(), "second\n");
}

// --- the bounds of every child --------------------------------------------------------

using namespace std::chrono_literals;

// The field order is deadline, idle limit, data limit, as the later tests show; 4 << 30 bytes is 4
// GiB.
constexpr ChildLimits kRoomy{60s, 60s, std::uint64_t{4} << 30};

// Whether `pid` is a process that still runs (not gone, not a zombie) a second
// after the call: SIGKILL takes effect asynchronously.
bool running(const std::string& pid) {
    // This polls up to 100 times at 10 ms, about one second, and returns false as soon as the stat
    // file is unreadable or shows state 'Z'. The state letter follows ") " after the last ')',
    // since the command name may itself contain parentheses.
    for (int i = 0; i < 100; ++i) {
        const std::string stat = git_test::read_file("/proc/" + pid + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Drops the newline and any spaces `echo` left after the process id.
std::string trimmed_file(const std::filesystem::path& file) {
    std::string text = git_test::read_file(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A grandchild that keeps the output pipes open and sleeps: only ending the group
// ends the run.
CapturedRun run_sleeping_group(const TempDir& dir, const ChildLimits& limits, std::string& grandchild) {
    // The shell backgrounds `sleep 60`, records its pid, prints "partial" and waits. The
    // grandchild holds the output pipes, so the run cannot end on its own before the sleep does.
    const auto pid_file = dir.path() / "pid";
    const CapturedRun run = run_captured(
        "sh", {"-c", "sleep 60 & echo $! > " + git_test::shell_quote(pid_file.string()) + "; echo partial; wait"},
        dir.str(), limits);
    grandchild = trimmed_file(pid_file);
    return run;
}

// A sleeping group uses no processor time, so the 1 s idle limit ends it long before the 60 s
// deadline. Output is empty although "partial" was printed, and error_number stays 0 because the
// stop is not a system error.
TEST(ChildLimits, AGroupThatUsesNoProcessorTimeIsEndedAtTheIdleLimit) {
    TempDir dir;
    std::string grandchild;
    const auto started = std::chrono::steady_clock::now();
    const CapturedRun run = run_sleeping_group(dir, {60s, 1s, std::uint64_t{4} << 30}, grandchild);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 20s);
    EXPECT_EQ(run.stopped, Stopped::Idle);
    EXPECT_EQ(run.error_number, 0);
    EXPECT_EQ(run.output.out, "");
    EXPECT_FALSE(running(grandchild));
}

// The busy loop keeps using processor time, so the 1 s idle limit never fires and the 3 s deadline
// ends the run.
TEST(ChildLimits, TheDeadlineEndsAGroupAtWork) {
    TempDir dir;
    std::string grandchild;
    // A grandchild at work keeps the whole group from counting as idle.
    const auto pid_file = dir.path() / "pid";
    const auto started = std::chrono::steady_clock::now();
    const CapturedRun run = run_captured(
        "sh", {"-c", "sh -c 'while :; do :; done' & echo $! > " + git_test::shell_quote(pid_file.string()) + "; wait"},
        dir.str(), {3s, 1s, std::uint64_t{4} << 30});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, 20s);
    EXPECT_EQ(run.stopped, Stopped::AtDeadline);
    EXPECT_FALSE(running(trimmed_file(pid_file)));
}

// The grandchild closes the pipes and would normally outlive `sh`. The run finishes normally, yet
// the group is still ended, so the grandchild is gone.
TEST(ChildLimits, NothingAChildStartedOutlivesIt) {
    TempDir dir;
    const auto pid_file = dir.path() / "pid";
    const CapturedRun run = run_captured(
        "sh", {"-c", "sleep 60 </dev/null >/dev/null 2>&1 & echo $! > " + git_test::shell_quote(pid_file.string())},
        dir.str(), kRoomy);
    ASSERT_EQ(run.stopped, Stopped::No);
    EXPECT_TRUE(run.output.succeeded);
    EXPECT_FALSE(running(trimmed_file(pid_file)));
}

// The override is counted once, so it replaces the inherited value rather than adding a second
// entry.
TEST(ChildLimits, EnvironmentOverridesReplaceTheCallersVariables) {
    TempDir dir;
    ::setenv("GIT_CEILING_DIRECTORIES", "/callers", 1);
    const CapturedRun run =
        run_captured("sh", {"-c", "env | grep -c '^GIT_CEILING_DIRECTORIES='; echo $GIT_CEILING_DIRECTORIES"},
                     dir.str(), kRoomy, {"GIT_CEILING_DIRECTORIES=/ours"});
    EXPECT_EQ(run.output.out, "1\n/ours\n");
    // A bare name removes the variable.
    const CapturedRun removed = run_captured(
        "sh", {"-c", "env | grep -c '^GIT_CEILING_DIRECTORIES'; echo ${GIT_CEILING_DIRECTORIES-unset}"}, dir.str(),
        kRoomy, {"GIT_CEILING_DIRECTORIES"});
    ::unsetenv("GIT_CEILING_DIRECTORIES");
    // "${GIT_CEILING_DIRECTORIES-unset}" prints "unset" only when the variable is absent, not
    // merely empty.
    EXPECT_EQ(removed.output.out, "0\nunset\n");
}

// `ulimit -d` prints KiB, so the expectation divides by 1024. With an unlimited own limit, min
// picks 1 << 30 and the child prints 1048576. A preload naming a sanitizer runtime leaves the
// inherited limit untouched, while any other preload still gets the limit.
TEST(ChildLimits, AChildThatPreloadsASanitizerKeepsOurDataLimit) {
    // A sanitizer's runtime reserves its shadow memory as the child starts,
    // which any data limit refuses; every other child gets the limit.
    TempDir dir;
    struct rlimit own {};
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &own), 0);
    const std::string ours = own.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(own.rlim_cur / 1024);
    const std::uint64_t limit = std::uint64_t{1} << 30;
    const std::string limited = std::to_string(std::min<std::uint64_t>(limit, own.rlim_cur) / 1024);
    const struct {
        std::vector<std::string> environment;
        std::string expected;
    } cases[] = {
        {{}, limited},
        {{"LD_PRELOAD=/nowhere/libc-extra.so"}, limited},
        {{"LD_PRELOAD=/nowhere/libasan.so.8 /nowhere/libubsan.so.1"}, ours},
    };
    for (const auto& c : cases) {
        // The limit is set just after the child starts: it reads it a moment later.
        const CapturedRun run =
            run_captured("sh", {"-c", "sleep 0.3; ulimit -d"}, dir.str(), {60s, 30s, limit}, c.environment);
        EXPECT_EQ(run.output.out, c.expected + "\n") << (c.environment.empty() ? "" : c.environment[0]);
    }
}

class GitChildLimits : public ::testing::Test {
protected:
    // The fixed git environment is set once for the whole suite, before any repository is made.
    static void SetUpTestSuite() { git_test::use_fixed_git_environment(); }
    // The committed file is then changed, so `git status` has work to do in "sub".
    void SetUp() override {
        repo_ = dir_.path() / "repo";
        std::filesystem::create_directories(repo_);
        git_test::sh(repo_, "git init -q -b main && mkdir sub && echo one > sub/a.txt && git add . && "
                            "git commit -qm one && echo two > sub/a.txt");
    }
    TempDir dir_;
    std::filesystem::path repo_;
};

TEST_F(GitChildLimits, AGitWaitingOnAFifoIsStoppedWhenIdleAndAtTheDeadline) {
    // A FIFO planted below the root, where only the limits find it.
    ASSERT_EQ(::mkfifo((repo_ / "sub/.gitignore").c_str(), 0600), 0);
    const auto status = [&](const ChildLimits& limits) {
        return run_git_child(repo_.string(), {"status", "--porcelain"}, "status", pin_to_root(repo_.string()), limits);
    };
    // The idle limit fires first here, and the deadline in the next run. The message names the
    // label "status", the limit that fired and its seconds.
    auto result = status({60s, 2s, kGitDataLimit});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(),
              "Git command failed: git status was stopped: it used no processor time for 2 seconds");
    result = status({2s, 60s, kGitDataLimit});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(),
              "Git command failed: git status was stopped: it did not finish within 2 seconds");
}

TEST_F(GitChildLimits, AnInterruptedGitRunSaysSo) {
    ASSERT_EQ(::mkfifo((repo_ / "sub/.gitignore").c_str(), 0600), 0);
    // The check says yes at once, so the run is interrupted as soon as it is asked.
    Interruption interruption([] { return true; });
    const InterruptionScope scope(&interruption);
    const auto result =
        run_git_child(repo_.string(), {"status", "--porcelain"}, "status", pin_to_root(repo_.string()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "Git command failed: git status was interrupted");
}

// `diff.orderFile=/dev/zero` makes git read zeros without end until the 256 MiB data limit stops
// its allocations. git then exits reporting out of memory, well within the 30 s bound.
TEST_F(GitChildLimits, AGitReadingAnEndlessFileFailsAtTheDataLimit) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = run_git_child(repo_.string(), {"-c", "diff.orderFile=/dev/zero", "diff", "HEAD"}, "diff",
                                      pin_to_root(repo_.string()), {60s, 60s, std::uint64_t{256} << 20});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    // A child that ran and failed is not a runner error. The result is ok, holds succeeded false
    // and carries git's own stderr.
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_FALSE(result.value().succeeded);
    EXPECT_NE(result.value().err.find("Out of memory"), std::string::npos) << result.value().err;
}

// --- interruption and the caller's mark -----------------------------------------------

// A check that says yes once `after` has passed, and notes each thread that asks it.
struct TimedCheck {
    // The recorded list is not synchronized, so every call must come from one thread. The tests
    // check exactly that through the recorded ids.
    explicit TimedCheck(std::chrono::milliseconds after) : at(std::chrono::steady_clock::now() + after) {}
    bool operator()() {
        askers.push_back(std::this_thread::get_id());
        return std::chrono::steady_clock::now() >= at;
    }
    std::chrono::steady_clock::time_point at;
    std::vector<std::thread::id> askers;
};

// The group must end after 300 ms, with no more than one poll interval plus 500 ms of slack, and
// the check must only ever be asked on the test thread.
TEST(ChildInterruption, ARaisedInterruptionEndsTheGroupAndStartsNoOtherRun) {
    TempDir dir;
    TimedCheck check(300ms);
    Interruption interruption([&] { return check(); });
    const InterruptionScope scope(&interruption);
    std::string grandchild;
    const auto started = std::chrono::steady_clock::now();
    const CapturedRun run = run_sleeping_group(dir, kRoomy, grandchild);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.stopped, Stopped::Interrupted);
    EXPECT_EQ(run.output.out, "");
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 300ms + kInterruptPoll + 500ms);
    EXPECT_FALSE(running(grandchild));
    EXPECT_TRUE(std::all_of(check.askers.begin(), check.askers.end(),
                            [](std::thread::id id) { return id == std::this_thread::get_id(); }));

    // While the check still says yes, a new run is refused before starting: it reports Interrupted
    // and the marker is never created.
    const auto marker = dir.path() / "ran";
    const CapturedRun after = run_captured("sh", {"-c", "touch " + git_test::shell_quote(marker.string())}, dir.str(),
                                           kRoomy);
    EXPECT_EQ(after.stopped, Stopped::Interrupted);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ChildInterruption, ARunOnAnotherThreadOfTheCallAnswersToTheCallersCheck) {
    TempDir dir;
    TimedCheck check(300ms);
    Interruption interruption([&] { return check(); });
    const InterruptionScope scope(&interruption);
    std::string grandchild;
    // The run happens on another thread, yet the check must be asked only on the caller's thread,
    // while it waits in wait_for_result. The time bound allows two poll intervals.
    auto beside = start_alongside([&] { return run_sleeping_group(dir, kRoomy, grandchild); });
    const auto started = std::chrono::steady_clock::now();
    const CapturedRun run = wait_for_result(beside);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms + 2 * kInterruptPoll + 500ms);
    EXPECT_EQ(run.stopped, Stopped::Interrupted);
    EXPECT_FALSE(running(grandchild));
    EXPECT_FALSE(check.askers.empty());
    EXPECT_TRUE(std::all_of(check.askers.begin(), check.askers.end(),
                            [](std::thread::id id) { return id == std::this_thread::get_id(); }));
}

// A check that keeps saying no leaves the run alone, but being asked at least twice in 0.3 s shows
// it is polled while the child runs.
TEST(ChildInterruption, ACheckThatSaysNoChangesNothing) {
    TempDir dir;
    int asked = 0;
    Interruption interruption([&] { return ++asked, false; });
    const InterruptionScope scope(&interruption);
    const CapturedRun run = run_captured("sh", {"-c", "sleep 0.3; echo done"}, dir.str(), kRoomy);
    EXPECT_EQ(run.stopped, Stopped::No);
    EXPECT_EQ(run.output.out, "done\n");
    EXPECT_GE(asked, 2);
}

// The mark is a whole variable assignment. An inherited value under the same name is replaced, and
// grep's single matching line shows it appears exactly once.
TEST(ChildLimits, EveryChildCarriesTheCallersMarkOnce) {
    TempDir dir;
    const std::string& mark = caller_mark();
    ASSERT_TRUE(mark.starts_with("TARVELLINE_GIT_OWNER=")) << mark;
    // A mark this process inherited (from another caller) is replaced.
    ::setenv("TARVELLINE_GIT_OWNER", "another", 1);
    const CapturedRun run = run_captured("sh", {"-c", "env | grep '^TARVELLINE_GIT_OWNER='"}, dir.str(), kRoomy);
    ::unsetenv("TARVELLINE_GIT_OWNER");
    EXPECT_EQ(run.output.out, mark + "\n");
}

// The processes whose command line holds `text` (the watcher's holds its mark).
int processes_naming(const std::string& text) {
    int found = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (git_test::read_file(it->path() / "cmdline").find(text) != std::string::npos) ++found;
    }
    return found;
}

// In a forked child, eight threads race on the first caller_mark call. The exit code reports
// whether they got no mark, the parent's mark, differing marks, or other than one process naming
// the mark. alarm(20) ends a hung child, and _exit skips the test framework's exit work.
TEST(CallerWatch, ConcurrentFirstCallsOfAForkedChildShareOneWatcherOfItsOwn) {
    const std::string parents = caller_mark();
    ASSERT_FALSE(parents.empty());
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        std::vector<std::string> marks(8);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (std::string& mark : marks) {
            threads.emplace_back([&go, &mark] {
                while (!go) std::this_thread::yield();
                mark = caller_mark();
            });
        }
        go = true;
        for (std::thread& thread : threads) thread.join();
        const bool shared = std::all_of(marks.begin(), marks.end(), [&](const std::string& m) { return m == marks[0]; });
        ::_exit(marks[0].empty() ? 1 : marks[0] == parents ? 2 : !shared ? 3 : processes_naming(marks[0]) != 1 ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no mark, 2: the parent's, 3: not one mark, 4: not one watcher";
    EXPECT_EQ(caller_mark(), parents);
}

// --- what status looks into ----------------------------------------------------------

TEST_F(GitChildLimits, OnlyAnIndexThatMayListAGitlinkIsListed) {
    // A freshly made repository has no gitlink, so the answer is no.
    const std::string git_dir = (repo_ / ".git").string();
    EXPECT_FALSE(index_may_list_gitlinks(git_dir));
    // A gitlink of a populated submodule, added without .gitmodules.
    git_test::sh(repo_, "git init -q -b main nested && cd nested && echo n > n.txt && git add . && "
                        "git commit -qm n && cd .. && git add nested 2>/dev/null");
    // The nested repository was added as a gitlink without .gitmodules, and the index check sees
    // it.
    EXPECT_TRUE(index_may_list_gitlinks(git_dir));
    // The walk reads the `ls-files -z --stage` listing, yields the gitlink's full path, then
    // nullopt.
    SubmoduleWalk walk;
    walk.add(repo_.string(), git_test::sh_output(repo_, "git ls-files -z --stage"));
    EXPECT_EQ(walk.next(), repo_.string() + "/nested");
    EXPECT_EQ(walk.next(), std::nullopt);

    // With a split index, entries in the shared index are not read, so the answer stays yes even
    // after the gitlink is removed.
    git_test::sh(repo_, "git rm -q -f --cached nested && git update-index --split-index");
    EXPECT_TRUE(index_may_list_gitlinks(git_dir));  // entries kept in a shared index are not looked at
    // With the index file deleted there are no entries, and the answer is no.
    git_test::sh(repo_, "git update-index --no-split-index && rm .git/index");
    EXPECT_FALSE(index_may_list_gitlinks(git_dir));
    // A FIFO in place of the index is not opened for reading, so the call neither waits nor
    // decides no. The same holds for an empty git directory.
    ASSERT_EQ(::mkfifo((repo_ / ".git/index").c_str(), 0600), 0);
    EXPECT_TRUE(index_may_list_gitlinks(git_dir));  // not read, and no wait
    EXPECT_TRUE(index_may_list_gitlinks(""));
    ASSERT_EQ(::unlink((repo_ / ".git/index").c_str()), 0);
    git_test::sh(repo_, "git read-tree HEAD");
    EXPECT_FALSE(index_may_list_gitlinks(git_dir));
}

// The script writes a path whose name holds the byte sequence "link", a name with a non-ASCII
// byte, 1200 files, and a 4,199-byte path: 21 parts of 199 bytes plus 20 slashes. Every index
// version and hash size must then parse without a false yes.
TEST_F(GitChildLimits, TheIndexIsReadEntryByEntryInEveryVersionAndHashSize) {
    // Paths holding the bytes "link" or a gitlink's mode are no gitlinks; a name
    // longer than its length field (4,200 bytes) and many entries cross the 64 KiB
    // pieces the index is read in.
    std::string script = "mkdir -p d && echo x > unlink.json && echo x > hard_link.rs && printf '\340' > "
                         "\"$(printf 'e\340')\" && n=$(head -c 199 /dev/zero | tr '\\0' n) && "
                         "for i in $(seq 1 1200); do echo $i > d/f$i; done && git add -A && h=$(git hash-object -w unlink.json) && "
                         "git update-index --add --cacheinfo 100644,$h,$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n/$n";
    for (const char* format : {"sha1", "sha256"}) {
        const auto repo = dir_.path() / format;
        std::filesystem::create_directories(repo);
        git_test::sh(repo, std::string("git init -q -b main --object-format=") + format + " && " + script);
        const std::string git_dir = (repo / ".git").string();
        for (const char* version : {"2", "3", "4"}) {
            git_test::sh(repo, std::string("git update-index --index-version ") + version);
            EXPECT_FALSE(index_may_list_gitlinks(git_dir)) << format << " v" << version;
        }
        // An entry flagged intent-to-add is extended (version 3 and up).
        git_test::sh(repo, "echo n > new.txt && git add -N new.txt");
        EXPECT_FALSE(index_may_list_gitlinks(git_dir)) << format;
        git_test::sh(repo, std::string("git init -q -b main --object-format=") + format +
                               " nested && cd nested && echo n > n.txt && git add . && git commit -qm n && cd .. && "
                               "git add nested 2>/dev/null");
        // Once the nested gitlink is added, versions 2 and 4 of the index must both report it.
        for (const char* version : {"2", "4"}) {
            git_test::sh(repo, std::string("git update-index --index-version ") + version);
            EXPECT_TRUE(index_may_list_gitlinks(git_dir)) << format << " v" << version;
        }
    }
    // A file that is no index, or is cut short, asks git.
    TempDir other;
    const std::string index = (other.path() / "index").string();
    const std::string real = git_test::read_file(dir_.path() / "sha1/.git/index");
    // Garbage, an index missing its last byte, a half index, or one extra byte all give yes,
    // leaving the decision to git.
    for (const std::string& bytes : {std::string("not an index"), real.substr(0, real.size() - 1),
                                     real.substr(0, real.size() / 2), real + "x"}) {
        git_test::write_file(index, bytes);
        EXPECT_TRUE(index_may_list_gitlinks(other.str())) << bytes.size();
    }
}

// --- opening --------------------------------------------------------------------------

TEST(GitOpen, NeedsAReadableDotGitEntryInTheDirectoryItself) {
    // A ".git" directory, a ".git" file whose target is not checked, and a symlink to a directory
    // are all accepted. The path comes back exactly as given, trailing slashes included.
    TempDir dir;
    const auto root = dir.path();
    std::filesystem::create_directories(root / "repo/.git");
    std::filesystem::create_directories(root / "repo/sub");
    std::filesystem::create_directories(root / "worktree");
    git_test::write_file(root / "worktree/.git", "gitdir: /elsewhere\n");
    std::filesystem::create_directories(root / "linked");
    std::filesystem::create_directory_symlink(root / "repo/.git", root / "linked/.git");
    std::filesystem::create_directories(root / "dangling");
    std::filesystem::create_directory_symlink(root / "missing", root / "dangling/.git");

    for (const auto& ok : {root / "repo", root / "worktree", root / "linked"}) {
        const auto opened = open_git_repo(ok.string());
        ASSERT_TRUE(opened.ok()) << ok;
        EXPECT_EQ(opened.value().path(), ok.string());
    }
    EXPECT_TRUE(open_git_repo((root / "repo").string() + "/").ok());
    EXPECT_EQ(open_git_repo((root / "repo/").string() + "//").value().path(), (root / "repo/").string() + "//");

    // A subdirectory without its own ".git", a dangling symlink, a missing directory and a path
    // with a NUL each give "Not a git repository".
    for (const std::string& bad : {(root / "repo/sub").string(), (root / "dangling").string(),
                                  (root / "nowhere").string(), (root / "repo").string() + std::string("\0/x", 3)}) {
        const auto opened = open_git_repo(bad);
        ASSERT_FALSE(opened.ok()) << bad;
        EXPECT_EQ(opened.error().message(), "Not a git repository");
    }
}

}  // namespace
