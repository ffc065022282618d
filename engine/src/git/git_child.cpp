/*
 * Pins git children to a named directory and runs them. pin_to_root resolves the directory into
 * --git-dir and --work-tree options. run_git_child puts those before the caller's arguments and
 * passes the repository-local variable names plus the pinning's entries as the environment. It
 * turns a stopped or failed run into CommandFailed.
 */
#include "git/git_child.hpp"

#include <cstdlib>
#include <memory>

namespace tarvelline::git {

RootPinning pin_to_root(std::string_view directory) {
    RootPinning pinning;
    const std::string dir(directory);
    // realpath mallocs its result, so std::free releases it; on failure, such as a missing path,
    // root falls back to ".".
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.c_str(), nullptr), &std::free);
    // Named outright, the git directory is the only one git tries: it reads a
    // .git file itself, and a broken .git fails at once rather than sending git
    // up to a parent.
    const std::string root = real ? std::string(real.get()) : std::string(".");
    // The root is emptied first so "/" gives "--git-dir=/.git", not "//.git", while "/srv/repo"
    // gives "/srv/repo/.git".
    pinning.options.push_back("--git-dir=" + (root == "/" ? std::string() : root) + "/.git");
    pinning.options.push_back("--work-tree=" + root);
    return pinning;
}

GitResult<CapturedOutput> run_git_child(std::string_view directory, const std::vector<std::string>& args,
                                        std::string_view subcommand, const RootPinning& pinning,
                                        const ChildLimits& limits) {
    std::vector<std::string> full = pinning.options;
    full.insert(full.end(), args.begin(), args.end());
    std::vector<std::string> environment(std::begin(kRepositoryLocalVariables), std::end(kRepositoryLocalVariables));
    environment.insert(environment.end(), pinning.environment.begin(), pinning.environment.end());
    CapturedRun run = run_captured("git", full, std::string(directory), limits, environment);
    const auto seconds = [](std::chrono::milliseconds span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count());
    };
    const std::string stopped = "git " + std::string(subcommand) + " was stopped: ";
    // Stop reasons are checked in this order, all before error_number; seconds() truncates toward
    // zero, so the default 60 s idle limit prints as 60.
    if (run.stopped == Stopped::Idle)
        return GitError::command_failed(stopped + "it used no processor time for " + seconds(limits.idle_limit) +
                                        " seconds");
    if (run.stopped == Stopped::Interrupted)
        return GitError::command_failed("git " + std::string(subcommand) + " was interrupted");
    if (run.stopped == Stopped::AtDeadline)
        return GitError::command_failed(stopped + "it did not finish within " + seconds(limits.deadline) + " seconds");
    if (run.error_number != 0) return GitError::command_failed(os_error_text(run.error_number));
    return std::move(run.output);
}

}  // namespace tarvelline::git
