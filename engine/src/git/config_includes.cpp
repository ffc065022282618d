#include "git/config_includes.hpp"

#include <sys/stat.h>

#include <cctype>
#include <set>

#include "git/git_child.hpp"
#include "git/planted_files.hpp"
#include "git/text.hpp"
#include "git_layout/small_file.hpp"
#include "text/utf8.hpp"

namespace tarvelline::git {
namespace {

// Git includes no deeper than this and fails beyond it.
constexpr int kIncludeDepth = 10;
// Above this a configuration file is taken to include, unread.
constexpr std::size_t kReadLimit = std::size_t{16} << 20;

bool mentions_include(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<std::size_t>(st.st_size) > kReadLimit) return true;
    const auto text = git_layout::read_small_file(path, kReadLimit);
    if (!text) return false;  // git cannot read it either, and says so
    constexpr std::string_view word = "include";
    for (std::size_t i = 0; i + word.size() <= text->size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && std::tolower(static_cast<unsigned char>((*text)[i + k])) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// The include paths that `file` names, as written, read by git outside any
// repository (so that nothing is included while reading), in this process's
// working directory, from which a relative `file` is named.
GitResult<std::vector<std::string>> includes_named_by(const std::string& file) {
    const std::vector<std::string> args{"--git-dir=/dev/null", "config", "--file", file, "--no-includes", "-z",
                                        "--get-regexp", "^include\\.path$|^includeif\\..+\\.path$"};
    auto run = run_git_child(".", args, "config", RootPinning{});
    if (!run) return run.error();
    if (run.value().exit_code == 1) return std::vector<std::string>{};  // no such key
    if (!run.value().succeeded) return GitError::command_failed(text::utf8_lossy(run.value().err));
    std::vector<std::string> paths;
    NulEntryReader entries(run.value().out);
    for (std::string_view entry; entries.next(entry);) {
        // "<key>\n<value>"; a key without a value names no file.
        const std::size_t newline = entry.find('\n');
        if (newline != std::string_view::npos) paths.emplace_back(entry.substr(newline + 1));
    }
    return paths;
}

std::string directory_of(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::optional<GitError> check(const std::string& file, int depth, std::set<std::string>& seen) {
    if (depth > kIncludeDepth || !seen.insert(file).second || !mentions_include(file)) return std::nullopt;
    auto paths = includes_named_by(file);
    if (!paths) return paths.error();
    for (const std::string& value : paths.value()) {
        const auto included = setting_file(value, directory_of(file));
        if (!included) continue;
        if (is_special_file(*included, true))
            return GitError::command_failed("refusing to run git: the configuration includes '" +
                                            text::utf8_lossy(*included) + "', which is not a regular file");
        if (auto refused = check(*included, depth + 1, seen)) return refused;
    }
    return std::nullopt;
}

}  // namespace

std::optional<GitError> refuse_special_includes(const std::vector<std::string>& config_files) {
    std::set<std::string> seen;
    for (const std::string& file : config_files) {
        if (auto refused = check(file, 0, seen)) return refused;
    }
    return std::nullopt;
}

}  // namespace tarvelline::git
