#include "scanner/walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <tbb/parallel_for_each.h>

#include "scanner/git_excludes.hpp"
#include "scanner/ignore_rules.hpp"

namespace tarvelline::scanner {
namespace {

constexpr std::size_t kIgnoreFileLimit = 16u << 20;

// The ignore files of one directory that has any, linked to the nearest such
// directory above it. `base_len` is the length of the directory's canonical
// path plus its trailing '/', so that an entry's path below it is a suffix of
// the entry's canonical path.
struct IgnoreFrame {
    std::shared_ptr<const IgnoreFrame> parent;
    std::size_t base_len = 0;
    IgnoreRules dot_ignore;
    IgnoreRules gitignore;
    IgnoreRules exclude;
    bool has_git = false;  // the directory is the top of a git work tree
    bool any_git = false;  // it or a directory above it is
};

using FramePtr = std::shared_ptr<const IgnoreFrame>;

// One listed directory: its files, subdirectories and errors, and the order in
// which they were met, so that the walk order can be rebuilt after the
// parallel listing.
struct DirNode {
    enum Item : std::uint8_t { File, Dir, Error };
    std::string relative;  // below the root, '' for the root
    std::vector<Item> order;
    std::vector<WalkedFile> files;
    std::vector<std::unique_ptr<DirNode>> children;
    std::vector<WalkError> errors;
};

struct DirTask {
    DirNode* node;
    FramePtr frame;
    std::size_t depth;  // of the directory; 0 for the root
};

std::string with_slash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

WalkError make_error(std::string path, int err) {
    WalkError e;
    e.os_error = err;
    e.message = path + ": " + std::strerror(err) + " (os error " + std::to_string(err) + ")";
    e.path = std::move(path);
    return e;
}

std::optional<std::string> read_file_at(int dirfd, const char* name) {
    const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    char buf[65536];
    while (out.size() < kIgnoreFileLimit) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (got == 0) break;
        out.append(buf, std::min(static_cast<std::size_t>(got), kIgnoreFileLimit - out.size()));
    }
    ::close(fd);
    if (out.size() >= kIgnoreFileLimit) out.resize(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
    return out;
}

class Walker {
public:
    Walker(const WalkOptions& options, std::string given_base, std::string canon_root)
        : options_(options),
          given_base_(std::move(given_base)),
          canon_root_(std::move(canon_root)),
          canon_base_(with_slash(canon_root_)) {}

    WalkResult run() {
        if (options_.respect_gitignore) load_global_excludes();
        FramePtr frame;
        if (options_.parent_ignore_files) frame = ancestor_frames();

        auto root = std::make_unique<DirNode>();
        std::vector<DirTask> seed{DirTask{root.get(), frame, 0}};
        tbb::parallel_for_each(seed.begin(), seed.end(),
                               [this](const DirTask& task, tbb::feeder<DirTask>& feeder) { list_dir(task, feeder); });
        return flatten(std::move(root));
    }

private:
    struct Listed {
        std::string name;
        unsigned char type;
    };

    void load_global_excludes() {
        if (auto path = global_excludes_path()) {
            if (auto text = read_small_file(*path, kIgnoreFileLimit)) global_ = IgnoreRules::parse(*text);
        }
    }

    // Frames for the directories above the root, outermost first.
    FramePtr ancestor_frames() {
        FramePtr frame;
        if (canon_root_ == "/") return frame;
        for (std::size_t pos = 0; pos < canon_root_.size(); pos = canon_root_.find('/', pos + 1)) {
            const std::string dir = pos == 0 ? std::string("/") : canon_root_.substr(0, pos);
            const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            const bool has_git = ::fstatat(fd, ".git", &st, 0) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
            frame = make_frame(frame, dir, fd, true, true, has_git);
            ::close(fd);
        }
        return frame;
    }

    // The frame for directory `dir` (canonical path), or `parent` itself when
    // the directory adds no rules and no work-tree boundary.
    FramePtr make_frame(const FramePtr& parent, const std::string& dir, int dirfd, bool has_ignore,
                        bool has_gitignore, bool has_git) const {
        auto frame = std::make_shared<IgnoreFrame>();
        frame->parent = parent;
        frame->base_len = with_slash(dir).size();
        frame->has_git = has_git && options_.respect_gitignore;
        frame->any_git = frame->has_git || (parent && parent->any_git);
        if (has_ignore && options_.honor_ignore_files) {
            if (auto text = read_file_at(dirfd, ".ignore")) frame->dot_ignore = IgnoreRules::parse(*text);
        }
        if (options_.respect_gitignore && frame->any_git && has_gitignore) {
            if (auto text = read_file_at(dirfd, ".gitignore")) frame->gitignore = IgnoreRules::parse(*text);
        }
        if (frame->has_git) {
            const std::string base = with_slash(dir);
            if (auto common = git_common_dir(dir, base + ".git")) {
                if (auto text = read_small_file(*common + "/info/exclude", kIgnoreFileLimit)) {
                    frame->exclude = IgnoreRules::parse(*text);
                }
            }
        }
        if (!frame->has_git && frame->dot_ignore.empty() && frame->gitignore.empty()) return parent;
        return frame;
    }

    // The ignore decision for an entry whose canonical path is `path`:
    // .ignore before .gitignore before info/exclude before the global file;
    // within a kind, the deepest directory that has an opinion wins; the
    // .gitignore files above the top of the work tree do not count.
    IgnoreMatch ignored(const IgnoreFrame* f, std::string_view path, bool is_dir) const {
        if (!f) return IgnoreMatch::None;
        const bool any_git = f->any_git;
        IgnoreMatch m_gitignore = IgnoreMatch::None, m_exclude = IgnoreMatch::None;
        bool saw_git = false;
        std::size_t repo_base = std::string_view::npos;
        for (; f; f = f->parent.get()) {
            const std::string_view rel = path.substr(f->base_len);
            if (!f->dot_ignore.empty()) {
                const IgnoreMatch m = f->dot_ignore.match(rel, is_dir);
                if (m != IgnoreMatch::None) return m;
            }
            if (any_git && !saw_git) {
                if (m_gitignore == IgnoreMatch::None) m_gitignore = f->gitignore.match(rel, is_dir);
                if (m_exclude == IgnoreMatch::None) m_exclude = f->exclude.match(rel, is_dir);
            }
            if (f->has_git && repo_base == std::string_view::npos) repo_base = f->base_len;
            saw_git = saw_git || f->has_git;
        }
        if (m_gitignore != IgnoreMatch::None) return m_gitignore;
        if (m_exclude != IgnoreMatch::None) return m_exclude;
        if (any_git && repo_base != std::string_view::npos) return global_.match(path.substr(repo_base), is_dir);
        return IgnoreMatch::None;
    }

    // How errors name a directory: the root as given, or the root joined with the path below it.
    std::string display_path(const std::string& relative) const {
        if (!relative.empty() || given_base_.size() <= 1) return given_base_ + relative;
        return given_base_.substr(0, given_base_.size() - 1);
    }

    bool link_target_inside_root(const std::string& path) const {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) return false;
        return std::string_view(resolved).starts_with(canon_base_);
    }

    void list_dir(const DirTask& task, tbb::feeder<DirTask>& feeder) {
        DirNode& node = *task.node;
        const std::string dir = node.relative.empty() ? canon_root_ : canon_base_ + node.relative;
        // Below the root, a directory that turned into a link meanwhile is not followed.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (task.depth > 0 ? O_NOFOLLOW : 0);
        const int fd = ::open(dir.c_str(), flags);
        if (fd < 0) {
            node.order.push_back(DirNode::Error);
            node.errors.push_back(make_error(display_path(node.relative), errno));
            return;
        }
        DIR* stream = ::fdopendir(fd);
        if (!stream) {
            const int err = errno;
            ::close(fd);
            node.order.push_back(DirNode::Error);
            node.errors.push_back(make_error(display_path(node.relative), err));
            return;
        }
        std::vector<Listed> entries;
        bool has_ignore = false, has_gitignore = false, has_git = false;
        unsigned char git_type = DT_UNKNOWN;
        while (true) {
            errno = 0;
            const dirent* e = ::readdir(stream);
            if (!e) {
                if (errno != 0) {
                    node.order.push_back(DirNode::Error);
                    node.errors.push_back(make_error(display_path(node.relative), errno));
                }
                break;
            }
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (name[0] == '.') {
                if (std::strcmp(name, ".ignore") == 0) has_ignore = true;
                else if (std::strcmp(name, ".gitignore") == 0) has_gitignore = true;
                else if (std::strcmp(name, ".git") == 0) has_git = true, git_type = e->d_type;
            }
            entries.push_back(Listed{name, e->d_type});
        }
        if (has_git && git_type != DT_DIR && git_type != DT_REG) {
            struct stat st {};
            has_git = ::fstatat(fd, ".git", &st, 0) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
        }
        FramePtr frame = task.frame;
        if (has_ignore || has_gitignore || has_git) {
            frame = make_frame(task.frame, dir, fd, has_ignore, has_gitignore, has_git);
        }

        std::string path = with_slash(dir);  // canonical path of the current entry
        const std::size_t dir_len = path.size();
        const std::size_t child_depth = task.depth + 1;
        for (Listed& entry : entries) {
            const std::string& name = entry.name;
            if (options_.skip_git_entries && name == ".git") continue;
            if (!options_.include_hidden && name[0] == '.') continue;
            path.resize(dir_len);
            path += name;

            unsigned char type = entry.type;
            struct stat st {};
            bool have_stat = false;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                have_stat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : 0;
            }
            if (type != DT_DIR && type != DT_REG && type != DT_LNK) continue;
            const bool is_dir = type == DT_DIR;
            if (frame && ignored(frame.get(), path, is_dir) == IgnoreMatch::Ignore) continue;

            bool target_dir = is_dir;
            if (type == DT_LNK) {
                if (::fstatat(fd, name.c_str(), &st, 0) != 0) continue;  // dangling
                have_stat = true;
                target_dir = S_ISDIR(st.st_mode);
                if (!S_ISREG(st.st_mode) && !target_dir) continue;
            }
            const std::string_view relative = std::string_view(path).substr(canon_base_.size());
            if (options_.filter) {
                const WalkEntryInfo info{name, relative, target_dir, type == DT_LNK, child_depth};
                if (!options_.filter(info)) continue;
            }
            if (is_dir) {
                auto child = std::make_unique<DirNode>();
                child->relative.assign(relative);
                feeder.add(DirTask{child.get(), frame, child_depth});
                node.children.push_back(std::move(child));
                node.order.push_back(DirNode::Dir);
                continue;
            }
            if (target_dir) continue;  // links to directories are not followed
            if (!have_stat) {
                if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            }
            if (type == DT_LNK && options_.file_links == FileLinkPolicy::InsideRootOnly &&
                !link_target_inside_root(path)) {
                continue;
            }
            WalkedFile file;
            file.path.reserve(given_base_.size() + relative.size());
            file.path = given_base_;
            file.path += relative;
            file.relative_offset = static_cast<std::uint32_t>(given_base_.size());
            file.size = static_cast<std::uint64_t>(st.st_size);
            file.is_symlink = type == DT_LNK;
            node.files.push_back(std::move(file));
            node.order.push_back(DirNode::File);
        }
        ::closedir(stream);
    }

    // Depth-first walk order: each directory's items in listing order, a
    // subdirectory's contents right after it. Nodes are freed as they finish,
    // so deep trees need no deep recursion to destroy.
    static WalkResult flatten(std::unique_ptr<DirNode> root) {
        WalkResult out;
        struct Cursor {
            std::unique_ptr<DirNode>* owner;
            std::size_t item = 0, file = 0, child = 0, error = 0;
        };
        std::vector<Cursor> stack;
        stack.push_back(Cursor{&root});
        while (!stack.empty()) {
            Cursor& c = stack.back();
            DirNode& node = **c.owner;
            if (c.item == node.order.size()) {
                c.owner->reset();
                stack.pop_back();
                continue;
            }
            switch (node.order[c.item++]) {
                case DirNode::File: out.files.push_back(std::move(node.files[c.file++])); break;
                case DirNode::Error: out.errors.push_back(std::move(node.errors[c.error++])); break;
                case DirNode::Dir: {
                    std::unique_ptr<DirNode>* owner = &node.children[c.child++];
                    stack.push_back(Cursor{owner});
                    break;
                }
            }
        }
        return out;
    }

    const WalkOptions& options_;
    const std::string given_base_;
    const std::string canon_root_;
    const std::string canon_base_;
    IgnoreRules global_;
};

}  // namespace

WalkResult walk_files(std::string_view root, const WalkOptions& options) {
    WalkResult result;
    const std::string given(root);
    struct stat st {};
    char resolved[PATH_MAX];
    if (given.empty() || given.find('\0') != std::string::npos || ::stat(given.c_str(), &st) != 0 ||
        !::realpath(given.c_str(), resolved)) {
        result.root_found = false;
        return result;
    }
    if (S_ISREG(st.st_mode)) {
        WalkedFile file;
        file.path = given;
        file.relative_offset = static_cast<std::uint32_t>(given.size());
        file.size = static_cast<std::uint64_t>(st.st_size);
        result.files.push_back(std::move(file));
        return result;
    }
    if (!S_ISDIR(st.st_mode)) return result;
    Walker walker(options, with_slash(given), resolved);
    return walker.run();
}

}  // namespace tarvelline::scanner
