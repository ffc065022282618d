// Opening walked files: nothing outside the walked root is ever opened, however
// the tree was changed after the walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "scanner/content_pass.hpp"
#include "scanner/walked_file.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using tarvelline::scanner::open_walked_file;
using tarvelline::scanner::read_text_file;
using tarvelline::test_support::TempDir;

// The first bytes of an open file, or "" when the open failed.
std::string opened_text(int fd) {
    if (fd < 0) return "";
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

class WalkedFile : public ::testing::Test {
protected:
    void SetUp() override {
        outside_.write("secret.txt", "outside");
        outside_.write("dir/secret.txt", "outside dir");
        root_ = tree_.path() / "root";
        tree_.write("root/a.txt", "inside a");
        tree_.write("root/sub/b.txt", "inside b");
        fs::create_symlink("a.txt", root_ / "rel_link.txt");
        fs::create_symlink(root_ / "sub/b.txt", root_ / "abs_link.txt");
        fs::create_symlink("../a.txt", root_ / "sub/up_link.txt");
        fs::create_symlink(outside_.path() / "secret.txt", root_ / "out_link.txt");
        fs::create_symlink("../../" + outside_.path().filename().string() + "/secret.txt", root_ / "rel_out.txt");
        fs::create_symlink(outside_.path() / "dir", root_ / "linked_dir");
        fs::create_symlink(root_ / "sub", root_ / "inner_dir");
        fs::create_symlink("missing.txt", root_ / "dangling.txt");
    }

    std::string open_text(const std::string& relative) {
        return opened_text(open_walked_file((root_ / relative).native(), relative));
    }

    TempDir tree_, outside_;
    fs::path root_;
};

TEST_F(WalkedFile, OpensInsideTheRootAndNeverOutside) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.txt", "inside a"},
        {"sub/b.txt", "inside b"},
        {"rel_link.txt", "inside a"},     // a link the walk accepts: its target, inside
        {"abs_link.txt", "inside b"},     // absolute target, still inside
        {"sub/up_link.txt", "inside a"},  // ".." in the target, still inside
        {"inner_dir/b.txt", "inside b"},  // a directory link that stays inside
        {"out_link.txt", ""},             // a file swapped for a link out
        {"rel_out.txt", ""},              // the same through a relative target
        {"linked_dir/secret.txt", ""},    // a directory swapped for a link out
        {"dangling.txt", ""},
        {"missing.txt", ""},
    };
    for (const auto& [relative, text] : cases) EXPECT_EQ(open_text(relative), text) << relative;
}

TEST_F(WalkedFile, RefusesDotComponentsNulAndTheRootAsALink) {
    const fs::path up = root_ / "sub/../a.txt";
    EXPECT_EQ(open_walked_file(up.native(), "sub/../a.txt"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(open_walked_file(std::string("/tmp/a\0b", 8), "a"), -1);
    EXPECT_EQ(errno, EINVAL);
    // A root that is itself the file: no link may be followed to reach it.
    EXPECT_EQ(opened_text(open_walked_file((root_ / "a.txt").native(), "")), "inside a");
    EXPECT_EQ(opened_text(open_walked_file((root_ / "out_link.txt").native(), "")), "");
}

TEST_F(WalkedFile, ComponentWalkRefusesEveryLink) {
    using tarvelline::scanner::detail::open_without_links;
    EXPECT_EQ(opened_text(open_without_links((root_ / "sub/b.txt").native())), "inside b");
    for (const char* relative : {"rel_link.txt", "out_link.txt", "linked_dir/secret.txt", "inner_dir/b.txt"}) {
        EXPECT_EQ(open_without_links((root_ / relative).native()), -1) << relative;
        EXPECT_EQ(errno, ELOOP) << relative;
    }
    EXPECT_EQ(open_without_links("relative/path"), -1);
}

TEST_F(WalkedFile, ReadTextFileGoesThroughTheSameOpen) {
    EXPECT_EQ(read_text_file(root_ / "rel_link.txt", "rel_link.txt"), "inside a");
    EXPECT_EQ(read_text_file(root_ / "out_link.txt", "out_link.txt"), std::nullopt);
    EXPECT_EQ(read_text_file(root_ / "linked_dir/secret.txt", "linked_dir/secret.txt"), std::nullopt);
}

}  // namespace
