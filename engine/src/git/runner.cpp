#include "git/runner.hpp"

#include <vector>

#include "git/configured_programs.hpp"
#include "git/process.hpp"
#include "text/utf8.hpp"

namespace tarvelline::git {
namespace {

// A repository's own configuration may name programs for git to run. The
// repository may not be the caller's, so none of them runs: `guard` (see
// read_program_guard) goes before the subcommand, and diff, log, show and blame
// are told to use no external diff driver and no text conversion filter. None of
// this changes what git reports.
std::vector<std::string> without_configured_programs(std::vector<std::string> guard, std::vector<std::string> args) {
    std::vector<std::string> out = std::move(guard);
    out.reserve(out.size() + args.size() + 2);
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

// The arguments of `command`, refused when it refuses a revision or when a NUL
// would cut the directory or an argument short as a C string, and git would run
// on something else.
GitResult<std::vector<std::string>> checked_arguments(std::string_view directory, const GitCommand& command) {
    auto built = command.arguments();
    if (!built) return built.error();
    bool has_nul = directory.find('\0') != std::string_view::npos;
    for (const std::string& a : built.value()) has_nul = has_nul || a.find('\0') != std::string::npos;
    if (has_nul) return GitError::command_failed("nul byte found in provided data");
    return built;
}

GitResult<std::string> run_guarded(std::string_view directory, std::vector<std::string> guard,
                                   std::vector<std::string> command) {
    const std::vector<std::string> args = without_configured_programs(std::move(guard), std::move(command));
    CapturedRun run = run_captured("git", args, std::string(directory));
    if (run.error_number != 0) return GitError::command_failed(os_error_text(run.error_number));
    if (!run.output.succeeded) return GitError::command_failed(text::utf8_lossy(run.output.err));
    if (auto bad = text::utf8_error(run.output.out)) return GitError::parse(std::move(*bad));
    return std::move(run.output.out);
}

}  // namespace

GitResult<std::string> run_git(std::string_view directory, const GitCommand& command) {
    auto args = checked_arguments(directory, command);
    if (!args) return args.error();
    auto guard = read_program_guard(directory);
    if (!guard) return guard.error();
    return run_guarded(directory, std::move(guard.value()), std::move(args.value()));
}

GitResult<std::string> run_git(std::string_view directory, const GitCommand& command,
                               std::vector<std::string> guard) {
    auto args = checked_arguments(directory, command);
    if (!args) return args.error();
    return run_guarded(directory, std::move(guard), std::move(args.value()));
}

}  // namespace tarvelline::git
