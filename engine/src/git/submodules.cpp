#include "git/submodules.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "git/text.hpp"
#include "system/unique_fd.hpp"

namespace tarvelline::git {
namespace {

// `path` under `directory` when each of its components is a real directory.
std::optional<struct stat> real_directory(std::string_view directory, std::string_view path) {
    std::string walked(directory);
    struct stat st {};
    for (std::size_t pos = 0; pos <= path.size();) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        walked.append("/").append(path.substr(pos, slash - pos));
        if (::lstat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        pos = slash + 1;
    }
    return st;
}

// Reads an index file from its start in pieces of 64 KiB into a buffer of its
// own, not mapped: unmapping would stop every thread of this process to flush its
// address translations.
class IndexPieces {
public:
    explicit IndexPieces(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}

    // At least `count` bytes from the current position, or nothing when the file
    // ends before them, cannot be read or they do not fit in the buffer.
    const unsigned char* peek(std::size_t count) {
        if (count > kCapacity || fill(count) < count) return nullptr;
        return reinterpret_cast<const unsigned char*>(buffer_.get() + begin_);
    }
    // The length of the NUL-terminated text at `offset` from the current
    // position, or nothing when no NUL follows within the buffer.
    std::optional<std::size_t> text_length(std::size_t offset) {
        for (std::size_t scanned = offset;;) {
            const std::size_t available = fill(scanned + 1);
            if (available <= scanned) return std::nullopt;
            const char* from = buffer_.get() + begin_;
            if (const void* nul = std::memchr(from + scanned, '\0', available - scanned))
                return static_cast<std::size_t>(static_cast<const char*>(nul) - from) - offset;
            scanned = available;
        }
    }
    bool skip(std::uint64_t count) {
        while (count > 0) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, kPiece));
            if (!peek(step)) return false;
            begin_ += step;
            count -= step;
        }
        return true;
    }
    // Whether the file ends exactly `count` bytes from here.
    bool ends_after(std::size_t count) { return skip(count) && fill(1) == 0 && !failed_; }

private:
    // Reads until `count` bytes (at most the buffer's size) are there from the
    // current position, or the file ends; how many are.
    std::size_t fill(std::size_t count) {
        count = std::min(count, kCapacity);
        if (end_ - begin_ < count) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            while (end_ < count && !failed_) {
                const ssize_t n = ::read(fd_, buffer_.get() + end_, kCapacity - end_);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    failed_ = n < 0;
                    break;
                }
                end_ += static_cast<std::size_t>(n);
            }
        }
        return end_ - begin_;
    }

    static constexpr std::size_t kPiece = std::size_t{1} << 16;
    static constexpr std::size_t kCapacity = 2 * kPiece;
    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;  // a read failed: the file ends there
};

std::uint32_t big_endian_32(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// What the entries of an index say about gitlinks.
enum class IndexLook : std::uint8_t { NoGitlink, MayList, Unreadable };

// Reads the index from its start, its object names taken as `hash_size` bytes
// long (20 for SHA-1, 32 for SHA-256): MayList at the first entry whose mode is a
// gitlink's (0160000) or a sparse directory's (040000, which stands for entries
// not listed), or at a split index's link to a shared one; NoGitlink when every
// entry and extension has been read and the file ends with its checksum;
// Unreadable when the file does not read as an index of that hash size (each
// entry's name length is checked against its flags, so another size does not
// read through).
IndexLook look_at_entries(int fd, std::size_t hash_size) {
    IndexPieces in(fd);
    const unsigned char* header = in.peek(12);
    if (!header || std::memcmp(header, "DIRC", 4) != 0) return IndexLook::Unreadable;
    const std::uint32_t version = big_endian_32(header + 4);
    if (version < 2 || version > 4) return IndexLook::Unreadable;
    std::uint32_t entries = big_endian_32(header + 8);
    in.skip(12);
    // ctime, mtime, dev, ino, mode, uid, gid, size: ten 32-bit fields; the mode is the fifth.
    const std::size_t flags_at = 40 + hash_size;
    std::size_t previous_name = 0;
    for (; entries > 0; --entries) {
        const unsigned char* fixed = in.peek(flags_at + 4);
        if (!fixed) return IndexLook::Unreadable;
        const std::uint32_t type = big_endian_32(fixed + 24) & 0170000;
        if (type == 0160000 || type == 0040000) return IndexLook::MayList;
        const unsigned flags = static_cast<unsigned>(fixed[flags_at]) << 8 | fixed[flags_at + 1];
        std::size_t name_at = flags_at + 2;
        if (flags & 0x4000) {
            if (version < 3) return IndexLook::Unreadable;
            name_at += 2;
        }
        std::size_t name_length = 0;
        std::size_t entry_size = 0;
        if (version == 4) {
            // A prefix shared with the previous name is stored as the count of
            // its bytes to drop, a varint, then the rest of the name.
            std::uint64_t drop = 0;
            std::size_t at = name_at;
            for (int k = 0;; ++k) {
                const unsigned char* byte = in.peek(at + 1);
                if (!byte || k == 9) return IndexLook::Unreadable;
                drop = (k == 0 ? 0 : (drop + 1) << 7) | (byte[at] & 0x7F);
                ++at;
                if (!(byte[at - 1] & 0x80)) break;
            }
            const auto rest = in.text_length(at);
            if (!rest || drop > previous_name) return IndexLook::Unreadable;
            name_length = previous_name - static_cast<std::size_t>(drop) + *rest;
            entry_size = at + *rest + 1;
        } else {
            const auto length = in.text_length(name_at);
            if (!length) return IndexLook::Unreadable;
            name_length = *length;
            entry_size = (name_at + name_length + 8) & ~std::size_t{7};
        }
        if ((flags & 0xFFF) != std::min<std::size_t>(name_length, 0xFFF)) return IndexLook::Unreadable;
        previous_name = name_length;
        if (!in.skip(entry_size)) return IndexLook::Unreadable;
    }
    // Extensions: a signature, a 32-bit size and that many bytes each, then the checksum.
    while (true) {
        const unsigned char* extension = in.peek(hash_size + 1);
        if (!extension) return in.ends_after(hash_size) ? IndexLook::NoGitlink : IndexLook::Unreadable;
        if (!in.peek(8)) return IndexLook::Unreadable;
        if (std::memcmp(extension, "link", 4) == 0) return IndexLook::MayList;
        const std::uint32_t size = big_endian_32(extension + 4);
        if (!in.skip(std::uint64_t{8} + size)) return IndexLook::Unreadable;
    }
}

}  // namespace

bool index_may_list_gitlinks(const std::string& git_dir) {
    if (git_dir.empty()) return true;
    const std::string index = git_dir + "/index";
    // Non-blocking: a FIFO planted as the index must not hang this look.
    system::UniqueFd fd(::open(index.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return errno != ENOENT;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // SHA-1 names first, as nearly every repository has; SHA-256 from the start again.
    for (const std::size_t hash_size : {std::size_t{20}, std::size_t{32}}) {
        if (hash_size != 20 && ::lseek(fd.get(), 0, SEEK_SET) != 0) return true;
        const IndexLook look = look_at_entries(fd.get(), hash_size);
        if (look != IndexLook::Unreadable) return look == IndexLook::MayList;
    }
    return true;
}

void SubmoduleWalk::add(std::string_view directory, std::string_view index) {
    // One entry per stage: "<mode> <object> <stage>\t<path>".
    NulEntryReader entries(index);
    for (std::string_view entry; entries.next(entry);) {
        const std::size_t tab = entry.find('\t');
        if (!entry.starts_with("160000 ") || tab == std::string_view::npos) continue;
        const std::string_view path = entry.substr(tab + 1);
        const auto st = real_directory(directory, path);
        if (!st || !seen_.insert({st->st_dev, st->st_ino}).second) continue;
        std::string sub = std::string(directory).append("/").append(path);
        struct stat dot_git {};
        if (::stat((sub + "/.git").c_str(), &dot_git) == 0) pending_.push_back(std::move(sub));
    }
}

std::optional<std::string> SubmoduleWalk::next() {
    if (pending_.empty()) return std::nullopt;
    std::string sub = std::move(pending_.back());
    pending_.pop_back();
    return sub;
}

}  // namespace tarvelline::git
