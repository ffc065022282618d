#include "git/runner.hpp"

#include <vector>

#include "git/process.hpp"
#include "git/utf8.hpp"

namespace tarvelline::git {
namespace {

// A repository's own configuration may name programs for git to run (a file
// system monitor hook, an external diff driver, a text conversion filter). The
// repository may not be the caller's, so none of them runs: these options turn
// them off without changing what git reports.
std::vector<std::string> without_configured_programs(std::vector<std::string> args) {
    std::vector<std::string> out{"-c", "core.fsmonitor=false"};
    out.reserve(args.size() + 4);
    if (args.empty()) return out;
    const std::string& sub = args.front();
    const bool diffs = sub == "diff" || sub == "log" || sub == "show";
    const bool blames = sub == "blame";
    out.push_back(std::move(args.front()));
    if (diffs) out.emplace_back("--no-ext-diff");
    if (diffs || blames) out.emplace_back("--no-textconv");
    out.insert(out.end(), std::make_move_iterator(args.begin() + 1), std::make_move_iterator(args.end()));
    return out;
}

}  // namespace

GitResult<std::string> run_git(std::string_view directory, const GitCommand& command) {
    auto built = command.arguments();
    if (!built) return built.error();
    const std::vector<std::string> args = without_configured_programs(std::move(built.value()));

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
