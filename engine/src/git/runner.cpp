#include "git/runner.hpp"

#include <vector>

#include "git/process.hpp"
#include "git/utf8.hpp"

namespace tarvelline::git {

GitResult<std::string> run_git(std::string_view directory, const GitCommand& command) {
    auto built = command.arguments();
    if (!built) return built.error();
    const std::vector<std::string>& args = built.value();

    // A C string would silently end at the NUL and run git on something else.
    bool has_nul = directory.find('\0') != std::string_view::npos;
    for (const std::string& a : args) has_nul = has_nul || a.find('\0') != std::string::npos;
    if (has_nul) return GitError::command_failed("nul byte found in provided data");

    CapturedRun run = run_captured("git", args, std::string(directory));
    if (run.error_number != 0) return GitError::command_failed(os_error_text(run.error_number));
    if (!run.output.succeeded) return GitError::command_failed(decode_utf8_lossy(run.output.err));
    if (auto bad = utf8_error(run.output.out)) return GitError::parse(std::move(*bad));
    return std::move(run.output.out);
}

}  // namespace tarvelline::git
