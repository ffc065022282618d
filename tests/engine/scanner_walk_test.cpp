#include "scanner/walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "scanner_fixture.hpp"

namespace tarvelline::scanner {
namespace {

using tarvelline::testing::ScopedEnv;
using tarvelline::testing::TempTree;

std::vector<std::string> walk_paths(const std::filesystem::path& root, WalkOptions options = {}) {
    const WalkResult r = walk_files(root.string(), options);
    return tarvelline::testing::sorted_strings(r.files, [](const WalkedFile& f) { return std::string(f.relative()); });
}

WalkOptions with(bool include_hidden, bool respect_gitignore) {
    WalkOptions o;
    o.include_hidden = include_hidden;
    o.respect_gitignore = respect_gitignore;
    return o;
}

using Paths = std::vector<std::string>;

TEST(ScannerWalk, HiddenEntriesOnlyOnRequestAndGitNever) {
    TempTree t;
    t.write("src/a.py");
    t.write(".github/workflows/ci.yml");
    t.write(".env");
    t.write(".git/config");
    t.write("src/.hidden/x.py");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"src/a.py"}));
    EXPECT_EQ(walk_paths(t.root(), with(true, true)),
              (Paths{".env", ".github/workflows/ci.yml", "src/.hidden/x.py", "src/a.py"}));
}

TEST(ScannerWalk, GitignoreCountsOnlyInsideAGitWorkTree) {
    TempTree t;
    t.write(".gitignore", "*.log\n");
    t.write("a.log");
    t.write("a.py");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"a.log", "a.py"}));
    t.mkdir(".git");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"a.py"}));
    EXPECT_EQ(walk_paths(t.root(), with(false, false)), (Paths{"a.log", "a.py"}));
}

TEST(ScannerWalk, DotIgnoreAlwaysCounts) {
    TempTree t;
    t.write(".ignore", "secret/\n*.tmp\n");
    t.write("secret/key.pem");
    t.write("a.tmp");
    t.write("a.py");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"a.py"}));
    EXPECT_EQ(walk_paths(t.root(), with(true, false)), (Paths{".ignore", "a.py"}));
}

TEST(ScannerWalk, NegationAndPrecedence) {
    TempTree t;
    t.mkdir(".git");
    t.write(".gitignore", "*.log\n!keep.log\n*.gen\nbuild/\n!build/inner.txt\n");
    t.write(".ignore", "!important.log\n");
    t.write("sub/.gitignore", "!sub.gen\n");
    for (const char* f : {"a.log", "keep.log", "important.log", "x.gen", "sub/sub.gen", "sub/other.gen",
                          "build/inner.txt", "main.c"}) {
        t.write(f);
    }
    // .ignore beats .gitignore; a deeper .gitignore beats a shallower one; an
    // ignored directory is not entered, so nothing below it can come back.
    EXPECT_EQ(walk_paths(t.root()), (Paths{"important.log", "keep.log", "main.c", "sub/sub.gen"}));
}

TEST(ScannerWalk, SubdirectoryRootHonoursTheWorkTreeAbove) {
    TempTree t;
    t.mkdir(".git");
    t.write(".gitignore", "*.tmp\n/sub/anchored.txt\n");
    t.write(".git/info/exclude", "excluded.txt\n");
    t.write("sub/a.tmp");
    t.write("sub/anchored.txt");
    t.write("sub/excluded.txt");
    t.write("sub/kept.c");
    EXPECT_EQ(walk_paths(t.root() / "sub"), (Paths{"kept.c"}));
    EXPECT_EQ(walk_paths(t.root() / "sub", with(false, false)),
              (Paths{"a.tmp", "anchored.txt", "excluded.txt", "kept.c"}));
}

TEST(ScannerWalk, IgnoreFilesAboveTheRootCount) {
    TempTree t;
    t.write(".ignore", "*.skip\n", t.top());  // in the directory that holds the repository
    t.write("a.skip");
    t.write("a.keep");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"a.keep"}));
    WalkOptions no_parents;
    no_parents.parent_ignore_files = false;
    EXPECT_EQ(walk_paths(t.root(), no_parents), (Paths{"a.keep", "a.skip"}));
}

TEST(ScannerWalk, NestedRepositoryStopsOuterGitignore) {
    TempTree t;
    t.mkdir(".git");
    t.write(".gitignore", "*.x\n");
    t.mkdir("nested/.git");
    t.write("a.x");
    t.write("nested/b.x");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"nested/b.x"}));
}

TEST(ScannerWalk, GlobalExcludesFromXdgDefaultAndFromConfig) {
    TempTree t;
    t.mkdir(".git");
    t.write("a.bak1");
    t.write("a.bak2");
    t.write("keep.c");
    t.write("git/ignore", "*.bak1\n", t.home() / ".config");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"a.bak2", "keep.c"}));
    // Outside a work tree the global excludes do not count.
    t.write("a.bak1", "x", t.top() / "plain");
    EXPECT_EQ(walk_paths(t.top() / "plain"), (Paths{"a.bak1"}));
    t.write("global.ignore", "*.bak2\n", t.home());
    const auto cfg = t.write(".gitconfig", "[core]\n  excludesfile = ~/global.ignore\n", t.home());
    ScopedEnv global("GIT_CONFIG_GLOBAL", cfg.string());
    EXPECT_EQ(walk_paths(t.root()), (Paths{"a.bak1", "keep.c"}));
    EXPECT_EQ(walk_paths(t.root(), with(false, false)), (Paths{"a.bak1", "a.bak2", "keep.c"}));
}

TEST(ScannerWalk, LinkedWorkTreeReadsExcludeFromCommonDir) {
    TempTree t;
    t.write("main/info/exclude", "hidden-by-exclude.txt\n", t.top());
    t.write("main/worktrees/w/commondir", "../..\n", t.top());
    t.write(".git", "gitdir: " + (t.top() / "main/worktrees/w").string() + "\n");
    t.write("hidden-by-exclude.txt");
    t.write("b.txt");
    EXPECT_EQ(walk_paths(t.root()), (Paths{"b.txt"}));
}

TEST(ScannerWalk, SymbolicLinks) {
    TempTree t;
    t.write("real/target.txt", "12345");
    t.write("secret.key", "outside", t.top());
    t.symlink("real/target.txt", "inside_link.txt");
    t.symlink((t.top() / "secret.key").string(), "outside_link.key");
    t.symlink("missing.txt", "dangling.txt");
    t.symlink("real", "dir_link");
    t.symlink("loop_b", "loop_a");
    t.symlink("loop_a", "loop_b");
    const WalkResult r = walk_files(t.root().string(), {});
    const auto paths = tarvelline::testing::sorted_strings(r.files, [](const WalkedFile& f) {
        return std::string(f.relative()) + (f.is_symlink ? "@" : "") + ":" + std::to_string(f.size);
    });
    EXPECT_EQ(paths, (Paths{"inside_link.txt@:5", "real/target.txt:5"}));

    WalkOptions any;
    any.file_links = FileLinkPolicy::Any;
    EXPECT_EQ(walk_paths(t.root(), any), (Paths{"inside_link.txt", "outside_link.key", "real/target.txt"}));
}

TEST(ScannerWalk, FileNameFilterRunsBeforeStatus) {
    TempTree t;
    t.write("a.bin");
    t.write("b.txt");
    t.write("d.bin/inner.txt");  // directories are not offered to the name test
    t.symlink("b.txt", "c.bin");
    std::mutex mutex;
    std::vector<std::string> offered;
    WalkOptions o;
    o.keep_file_name = [&](std::string_view name) {
        std::lock_guard lock(mutex);
        offered.emplace_back(name);
        return !name.ends_with(".bin");
    };
    EXPECT_EQ(walk_paths(t.root(), o), (Paths{"b.txt", "d.bin/inner.txt"}));
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (Paths{"a.bin", "b.txt", "c.bin", "inner.txt"}));
}

TEST(ScannerWalk, RootThatIsAFileOrMissing) {
    TempTree t;
    const auto file = t.write(".hidden-file.txt", "abc");
    const WalkResult r = walk_files(file.string(), {});
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].relative(), "");
    EXPECT_EQ(r.files[0].path, file.string());
    EXPECT_EQ(r.files[0].size, 3u);

    const WalkResult missing = walk_files((t.root() / "nope").string(), {});
    EXPECT_FALSE(missing.root_found);
    EXPECT_TRUE(missing.files.empty());
    EXPECT_FALSE(walk_files(std::string("a\0b", 3), {}).root_found);
}

TEST(ScannerWalk, PathsJoinTheRootAsGiven) {
    TempTree t;
    t.write("d/f.c");
    const std::string given = t.root().string() + "/";
    const WalkResult r = walk_files(given, {});
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].path, given + "d/f.c");
    EXPECT_EQ(r.files[0].relative(), "d/f.c");
}

// The walk order must be the plain sequential depth-first order in which the
// system lists each directory, whatever the threads did.
void reference_walk(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
    DIR* d = ::opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name[0] == '.') continue;
        const std::string rel = prefix.empty() ? name : prefix + "/" + name;
        struct stat st {};
        ASSERT_EQ(::lstat((dir + "/" + name).c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) reference_walk(dir + "/" + name, rel, out);
        else if (S_ISREG(st.st_mode)) out.push_back(rel);
    }
    ::closedir(d);
}

TEST(ScannerWalk, OrderIsDepthFirstListingOrder) {
    TempTree t;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            for (int c = 0; c < 8; ++c) {
                t.write(std::string("d").append(std::to_string(a)).append("/e").append(std::to_string(b))
                            .append("/f").append(std::to_string(c)).append(".txt"));
            }
            t.write("d" + std::to_string(a) + "/g" + std::to_string(b) + ".txt");
        }
        t.write("top" + std::to_string(a) + ".txt");
    }
    for (int w = 0; w < 700; ++w) t.write("wide/f" + std::to_string(w) + ".txt");  // examined in parallel
    t.write("wide/sub/inner.txt");
    std::vector<std::string> expected;
    reference_walk(t.root().string(), "", expected);
    for (int round = 0; round < 5; ++round) {
        const WalkResult r = walk_files(t.root().string(), {});
        std::vector<std::string> got;
        for (const WalkedFile& f : r.files) got.emplace_back(f.relative());
        ASSERT_EQ(got, expected);
    }
}

TEST(ScannerWalk, UnlistableDirectoriesAreReportedAndSkipped) {
    TempTree t;
    t.write("ok.txt");
    // A chain of directories whose full path exceeds PATH_MAX: the walker can
    // create nothing there by path, so the deepest ones cannot be opened.
    const std::string component(200, 'd');
    int fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0755), 0);
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int leaf = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(leaf, 0);
    ::close(leaf);
    ::close(fd);

    const WalkResult r = walk_files(t.root().string(), {});
    EXPECT_EQ(tarvelline::testing::sorted_strings(r.files, [](const WalkedFile& f) { return std::string(f.relative()); }),
              (Paths{"ok.txt"}));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].os_error, ENAMETOOLONG);
    EXPECT_NE(r.errors[0].message.find("(os error " + std::to_string(ENAMETOOLONG) + ")"), std::string::npos);
    EXPECT_TRUE(r.errors[0].path.starts_with(t.root().string() + "/" + component + "/"));

    // Cleaning up such a tree needs relative operations too.
    fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> fds{fd};
    for (int i = 0; i < 25; ++i) fds.push_back(::openat(fds.back(), component.c_str(), O_RDONLY | O_DIRECTORY));
    ::unlinkat(fds.back(), "deep.txt", 0);
    for (int i = 25; i > 0; --i) {
        ::close(fds[static_cast<std::size_t>(i)]);
        ::unlinkat(fds[static_cast<std::size_t>(i) - 1], component.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

TEST(ScannerWalk, EntryFilterAndGitEntries) {
    TempTree t;
    t.write("vendor/lib.go");
    t.write("src/vendor/lib.go");
    t.write("src/vendor.go");
    t.write(".github/ci.yml");
    t.write(".eslintrc.js");
    t.write(".git/HEAD");
    t.symlink("src", "linked_vendor");
    std::mutex mutex;
    std::vector<std::string> seen;
    WalkOptions o;
    o.include_hidden = true;
    o.filter = [&](const WalkEntryInfo& e) {
        {
            std::lock_guard lock(mutex);
            seen.push_back(std::string(e.relative) + (e.is_dir ? "/" : "") + (e.is_symlink ? "@" : "") + ":" +
                           std::to_string(e.depth));
        }
        return !(e.is_dir && (e.name == "vendor" || e.name.starts_with(".")));
    };
    EXPECT_EQ(walk_paths(t.root(), o), (Paths{".eslintrc.js", "src/vendor.go"}));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Paths{".eslintrc.js:1", ".github/:1", "linked_vendor/@:1", "src/:1", "src/vendor.go:2",
                           "src/vendor/:2", "vendor/:1"}));

    WalkOptions everything;
    everything.include_hidden = true;
    everything.skip_git_entries = false;
    EXPECT_EQ(walk_paths(t.root(), everything), (Paths{".eslintrc.js", ".git/HEAD", ".github/ci.yml", "src/vendor.go",
                                                      "src/vendor/lib.go", "vendor/lib.go"}));
}

}  // namespace
}  // namespace tarvelline::scanner
