#include "git/runner.hpp"

#include <vector>

#include "git/git_child.hpp"
#include "text/utf8.hpp"

namespace tarvelline::git {
namespace {

// A repository's own configuration may name programs for git to run. The
// repository may not be the caller's, so none of them runs: `guard` (see
// read_program_guard) goes before the subcommand, and diff, log, show and blame
// are told to use no external diff driver and no text conversion filter, and the
// first three to show a submodule's change as two commit names rather than by a
// diff run inside it (the default). None of this changes what git reports under
// its default settings.
std::vector<std::string> without_configured_programs(const std::vector<std::string>& guard,
                                                     std::vector<std::string> args) {
    std::vector<std::string> out = guard;
    out.reserve(out.size() + args.size() + 3);
    if (args.empty()) return out;
    const std::string& sub = args.front();
    const bool diffs = sub == "diff" || sub == "log" || sub == "show";
    const bool blames = sub == "blame";
    out.push_back(std::move(args.front()));
    if (diffs) out.emplace_back("--no-ext-diff");
    if (diffs || blames) out.emplace_back("--no-textconv");
    if (diffs) out.emplace_back("--submodule=short");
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

GitResult<std::string> run_guarded(std::string_view directory, const ProgramGuard& guard,
                                   std::vector<std::string> command) {
    const std::string subcommand = command.empty() ? std::string() : command.front();
    const std::vector<std::string> args = without_configured_programs(guard.options, std::move(command));
    auto run = run_git_child(directory, args, subcommand, pin_to_root(directory));
    if (!run) return run.error();
    if (!run.value().succeeded) return GitError::command_failed(text::utf8_lossy(run.value().err));
    if (auto bad = text::utf8_error(run.value().out)) return GitError::parse(std::move(*bad));
    return std::move(run.value().out);
}

}  // namespace

GitResult<std::string> run_git(std::string_view directory, const GitCommand& command) {
    auto args = checked_arguments(directory, command);
    if (!args) return args.error();
    auto guard = read_program_guard(directory, command.looks_into_submodules());
    if (!guard) return guard.error();
    return run_guarded(directory, guard.value(), std::move(args.value()));
}

GitResult<std::string> run_git(std::string_view directory, const GitCommand& command, const ProgramGuard& guard) {
    if (command.looks_into_submodules() && !guard.covers_submodules) return run_git(directory, command);
    auto args = checked_arguments(directory, command);
    if (!args) return args.error();
    return run_guarded(directory, guard, std::move(args.value()));
}

}  // namespace tarvelline::git
