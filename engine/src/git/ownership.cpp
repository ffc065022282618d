#include "git/ownership.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "git/git_child.hpp"
#include "text/utf8.hpp"

namespace tarvelline::git {
namespace {

// Whether `path` (not followed) belongs to this process's user; git running as
// root under sudo also takes the user that sudo names. A missing path is ours.
bool ours(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return true;
    const uid_t me = ::geteuid();
    if (st.st_uid == me) return true;
    if (me != 0) return false;
    const char* sudo = std::getenv("SUDO_UID");
    if (!sudo || !*sudo) return false;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(sudo, &end, 10);
    return *end == '\0' && uid == st.st_uid;
}

}  // namespace

std::optional<GitError> refuse_as_git_would_another_users_repository(std::string_view directory,
                                                                     const std::string& git_dir) {
    const std::string root(directory);
    if (ours(root) && ours(root + "/.git") && ours(git_dir)) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;  // git cannot start there; the command reports it
    // Git looks in the root only: a ceiling at its parent.
    const std::string resolved(real.get());
    const std::size_t slash = resolved.rfind('/');
    RootPinning discovery;
    if (slash != std::string::npos && resolved.size() > 1)
        discovery.environment.push_back("GIT_CEILING_DIRECTORIES=" +
                                        (slash == 0 ? std::string("/") : resolved.substr(0, slash)));
    auto run = run_git_child(root, {"rev-parse", "--git-dir"}, "rev-parse", discovery);
    if (!run) return run.error();
    if (!run.value().succeeded && run.value().err.find("dubious ownership") != std::string::npos)
        return GitError::command_failed(text::utf8_lossy(run.value().err));
    return std::nullopt;
}

}  // namespace tarvelline::git
