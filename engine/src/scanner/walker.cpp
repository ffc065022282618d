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

#include "git_layout/git_directories.hpp"
#include "git_layout/small_file.hpp"
#include "scanner/git_excludes.hpp"
#include "scanner/ignore_rules.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::scanner {
namespace {

constexpr std::size_t kIgnoreFileLimit = 16u << 20;
constexpr std::size_t kListBufferSize = 64 * 1024;
// Directories with at least this many entries have them examined in parallel.
constexpr std::size_t kWideDirectory = 512;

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

// Opened without blocking: a FIFO planted under an ignore file's name would
// otherwise hold the walk in open() until some process writes to it.
std::optional<std::string> read_file_at(int dirfd, const char* name) {
    const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
        system::parallel_for_each(seed.begin(), seed.end(),
                                  [this](const DirTask& task, system::Feeder<DirTask>& feeder) {
                                      list_dir(task, feeder);
                                  });
        std::optional<WalkError> root_error;
        if (!root->errors.empty()) root_error = root->errors.front();
        WalkResult result = flatten(std::move(root));
        result.root_error = std::move(root_error);
        return result;
    }

private:
    // The entries of one directory: names packed in one buffer, each followed
    // by a NUL so that it can be passed to the system as it is.
    struct Listing {
        struct Entry {
            std::uint32_t offset;
            std::uint32_t length;
            unsigned char type;
        };
        std::string names;
        std::vector<Entry> entries;

        std::string_view name(const Entry& e) const { return {names.data() + e.offset, e.length}; }
        const char* c_name(const Entry& e) const { return names.data() + e.offset; }
    };

    void load_global_excludes() {
        if (auto path = global_excludes_path()) {
            if (auto text = git_layout::read_small_file(*path, kIgnoreFileLimit)) global_ = IgnoreRules::parse(*text);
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
            if (auto common = git_layout::git_common_dir(dir, base + ".git")) {
                if (auto text = git_layout::read_small_file(*common + "/info/exclude", kIgnoreFileLimit)) {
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

    // Whether the canonical target of the link open as `target_fd` (O_PATH)
    // lies inside the root; `path` serves when /proc is not mounted.
    bool link_target_inside_root(int target_fd, const std::string& path) const {
        char resolved[PATH_MAX];
        const std::string proc = "/proc/self/fd/" + std::to_string(target_fd);
        const ssize_t n = ::readlink(proc.c_str(), resolved, sizeof resolved - 1);
        if (n > 0 && resolved[0] == '/') return std::string_view(resolved, static_cast<std::size_t>(n)).starts_with(canon_base_);
        if (!::realpath(path.c_str(), resolved)) return false;
        return std::string_view(resolved).starts_with(canon_base_);
    }

    // Lists a directory with getdents64 straight into `out`, without the
    // stream layer. Returns 0 or the errno of a failed read (what was listed
    // until then stays in `out`).
    static int list_entries(int fd, Listing& out) {
        thread_local std::unique_ptr<char[]> buffer(new char[kListBufferSize]);
        while (true) {
            const ssize_t got = ::getdents64(fd, buffer.get(), kListBufferSize);
            if (got < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (got == 0) return 0;
            for (ssize_t pos = 0; pos < got;) {
                const auto* e = reinterpret_cast<const dirent64*>(buffer.get() + pos);
                pos += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                const std::size_t length = std::strlen(name);
                out.entries.push_back({static_cast<std::uint32_t>(out.names.size()),
                                       static_cast<std::uint32_t>(length), e->d_type});
                out.names.append(name, length + 1);
            }
        }
    }

    struct Outcome {
        enum Kind : std::uint8_t { Skip, Dir, File };
        Kind kind = Skip;
        WalkedFile file;
    };

    // What becomes of one listed entry of the directory open as `fd`. `path`
    // holds the directory's canonical path and a '/' in its first `dir_len`
    // bytes; the entry's name is appended here.
    Outcome examine(int fd, const Listing& listing, const Listing::Entry& entry, const IgnoreFrame* frame,
                    std::string& path, std::size_t dir_len, std::size_t depth) const {
        const std::string_view name = listing.name(entry);
        const char* c_name = listing.c_name(entry);
        if (options_.skip_git_entries && name == ".git") return {};
        if (!options_.include_hidden && name[0] == '.') return {};
        path.resize(dir_len);
        path += name;

        unsigned char type = entry.type;
        struct stat st {};
        bool have_stat = false;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, c_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
            have_stat = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : 0;
        }
        if (type != DT_DIR && type != DT_REG && type != DT_LNK) return {};
        const bool is_dir = type == DT_DIR;
        if (frame && ignored(frame, path, is_dir) == IgnoreMatch::Ignore) return {};

        // Links to directories are never followed, so a name test that drops a
        // link can only drop what would not be reported anyway.
        if (!is_dir && options_.keep_file_name && !options_.keep_file_name(name)) return {};

        bool target_dir = is_dir;
        bool link_inside_root = true;
        if (type == DT_LNK) {
            // One O_PATH open resolves the link: its status and, when asked,
            // its canonical target.
            const int target = ::openat(fd, c_name, O_PATH | O_CLOEXEC);
            if (target < 0) return {};  // dangling, or a loop
            const bool ok = ::fstat(target, &st) == 0;
            if (ok && S_ISREG(st.st_mode) && options_.file_links == FileLinkPolicy::InsideRootOnly) {
                link_inside_root = link_target_inside_root(target, path);
            }
            ::close(target);
            if (!ok) return {};
            have_stat = true;
            target_dir = S_ISDIR(st.st_mode);
            if (!S_ISREG(st.st_mode) && !target_dir) return {};
        }
        const std::string_view relative = std::string_view(path).substr(canon_base_.size());
        if (options_.filter) {
            const WalkEntryInfo info{name, relative, target_dir, type == DT_LNK, depth};
            if (!options_.filter(info)) return {};
        }
        if (is_dir) return Outcome{Outcome::Dir, {}};
        if (target_dir) return {};  // links to directories are not followed
        if (!have_stat && (::fstatat(fd, c_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))) {
            return {};
        }
        if (!link_inside_root) return {};
        Outcome out{Outcome::File, {}};
        WalkedFile& file = out.file;
        file.path.reserve(given_base_.size() + relative.size());
        file.path = given_base_;
        file.path += relative;
        file.relative_offset = static_cast<std::uint32_t>(given_base_.size());
        file.size = static_cast<std::uint64_t>(st.st_size);
        file.is_symlink = type == DT_LNK;
        return out;
    }

    void list_dir(const DirTask& task, system::Feeder<DirTask>& feeder) {
        DirNode& node = *task.node;
        const std::string dir = node.relative.empty() ? canon_root_ : canon_base_ + node.relative;
        // Below the root, a directory that turned into a link meanwhile is not followed.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (task.depth > 0 ? O_NOFOLLOW : 0);
        const int fd = ::open(dir.c_str(), flags);
        if (fd < 0) {
            const int err = errno;
            node.order.push_back(DirNode::Error);
            node.errors.push_back(make_error(display_path(node.relative), err));
            return;
        }
        Listing listing;
        const int list_error = list_entries(fd, listing);
        if (list_error != 0) {
            node.order.push_back(DirNode::Error);
            node.errors.push_back(make_error(display_path(node.relative), list_error));
        }
        bool has_ignore = false, has_gitignore = false, has_git = false;
        unsigned char git_type = DT_UNKNOWN;
        for (const Listing::Entry& e : listing.entries) {
            const std::string_view name = listing.name(e);
            if (name[0] != '.') continue;
            if (name == ".ignore") has_ignore = true;
            else if (name == ".gitignore") has_gitignore = true;
            else if (name == ".git") has_git = true, git_type = e.type;
        }
        if (has_git && git_type != DT_DIR && git_type != DT_REG) {
            struct stat st {};
            has_git = ::fstatat(fd, ".git", &st, 0) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
        }
        FramePtr frame = task.frame;
        if (has_ignore || has_gitignore || has_git) {
            frame = make_frame(task.frame, dir, fd, has_ignore, has_gitignore, has_git);
        }

        // Entries are examined in parallel when a directory is wide, so that one
        // huge directory does not leave the other threads idle; the results
        // keep the listing order.
        const std::string dir_with_slash = with_slash(dir);
        const std::size_t child_depth = task.depth + 1;
        const std::vector<Listing::Entry>& entries = listing.entries;
        // Sized once: growth by doubling would leave garbage behind on every thread.
        node.order.reserve(entries.size());
        node.files.reserve(entries.size());
        auto take = [&](Outcome& out, const Listing::Entry& entry) {
            if (out.kind == Outcome::Dir) {
                auto child = std::make_unique<DirNode>();
                const std::string_view name = listing.name(entry);
                child->relative.reserve(node.relative.size() + 1 + name.size());
                child->relative = node.relative;
                if (!child->relative.empty()) child->relative += '/';
                child->relative += name;
                feeder.add(DirTask{child.get(), frame, child_depth});
                node.children.push_back(std::move(child));
                node.order.push_back(DirNode::Dir);
            } else if (out.kind == Outcome::File) {
                node.files.push_back(std::move(out.file));
                node.order.push_back(DirNode::File);
            }
        };
        if (entries.size() < kWideDirectory) {
            std::string path = dir_with_slash;
            for (const Listing::Entry& entry : entries) {
                Outcome out = examine(fd, listing, entry, frame.get(), path, dir_with_slash.size(), child_depth);
                take(out, entry);
            }
        } else {
            std::vector<Outcome> outcomes(entries.size());
            system::parallel_for(tbb::blocked_range<std::size_t>(0, entries.size(), kWideDirectory / 4),
                                 [&](const tbb::blocked_range<std::size_t>& r) {
                                     std::string path = dir_with_slash;
                                     for (std::size_t i = r.begin(); i != r.end(); ++i) {
                                         outcomes[i] = examine(fd, listing, entries[i], frame.get(), path,
                                                               dir_with_slash.size(), child_depth);
                                     }
                                 });
            for (std::size_t i = 0; i < entries.size(); ++i) take(outcomes[i], entries[i]);
        }
        ::close(fd);
    }

    // Depth-first walk order: each directory's items in listing order, a
    // subdirectory's contents right after it. Nodes are freed as they finish,
    // so deep trees need no deep recursion to destroy.
    static WalkResult flatten(std::unique_ptr<DirNode> root) {
        WalkResult out;
        std::size_t files = 0, errors = 0;
        {
            std::vector<const DirNode*> pending{root.get()};
            while (!pending.empty()) {
                const DirNode* n = pending.back();
                pending.pop_back();
                files += n->files.size();
                errors += n->errors.size();
                for (const auto& c : n->children) pending.push_back(c.get());
            }
        }
        out.files.reserve(files);
        out.errors.reserve(errors);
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
