#include "scanner/content_pass.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <tbb/parallel_for.h>

#include "scanner/parallel.hpp"
#include "scanner/walked_file.hpp"
#include "text/utf8.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::scanner {
namespace {

template <class Body>
void for_each_file(std::size_t count, Body body) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 16), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) body(i);
    });
}

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string_view relative_path,
                                          std::uint64_t limit) {
    const int fd = open_walked_file(path.native(), relative_path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    bool failed = false;
    while (have < text.size()) {
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;  // shrank since fstat
        have += static_cast<std::size_t>(got);
    }
    // It may also have grown since fstat: read on to the end, within the limit.
    while (!failed && have == text.size()) {
        char more[65536];
        const ssize_t got = ::read(fd, more, sizeof more);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;
        if (text.size() + static_cast<std::size_t>(got) > limit) {
            failed = true;
            break;
        }
        text.append(more, static_cast<std::size_t>(got));
        have = text.size();
    }
    ::close(fd);
    if (failed) return std::nullopt;
    text.resize(have);
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> read_file_head(std::string_view path, std::string_view relative_path, std::size_t limit) {
    const int fd = open_walked_file(path, relative_path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string head(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit), '\0');
    std::size_t have = 0;
    bool failed = false;
    while (have < head.size()) {
        const ssize_t got = ::read(fd, head.data() + have, head.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;  // shrank since fstat
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failed) return std::nullopt;
    head.resize(have);
    return head;
}

void load_file_contents(std::vector<model::RepoFile>& files) {
    for_each_file(files.size(), [&](std::size_t i) {
        if (auto text = read_text_file(files[i].path, files[i].relative_path)) files[i].content = std::move(*text);
    });
}

std::vector<std::uint64_t> count_file_tokens(std::vector<model::RepoFile>& files) {
    std::vector<std::uint64_t> lines(files.size());
    const tokenizer::Tokenizer counter{true, true};
    for_each_file(files.size(), [&](std::size_t i) {
        model::RepoFile& f = files[i];
        if (auto text = read_text_file(f.path, f.relative_path)) {
            f.token_count = tokenizer::count_tokens_all_models(counter, *text);
            lines[i] = count_lines(*text);
        } else {
            lines[i] = f.size_bytes / 40;
        }
    });
    return lines;
}

}  // namespace tarvelline::scanner
