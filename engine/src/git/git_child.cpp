#include "git/git_child.hpp"

#include <cstdlib>
#include <memory>

namespace tarvelline::git {

RootPinning pin_to_root(std::string_view directory) {
    RootPinning pinning;
    const std::string dir(directory);
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.c_str(), nullptr), &std::free);
    if (!real) {
        // git cannot start there either; its own error is the one reported.
        pinning.options.emplace_back("--work-tree=.");
        return pinning;
    }
    const std::string root(real.get());
    pinning.options.push_back("--work-tree=" + root);
    const std::size_t slash = root.rfind('/');
    if (slash != std::string::npos && root.size() > 1) {
        const std::string parent = slash == 0 ? std::string("/") : root.substr(0, slash);
        pinning.environment.push_back("GIT_CEILING_DIRECTORIES=" + parent);
    }
    return pinning;
}

GitResult<CapturedOutput> run_git_child(std::string_view directory, const std::vector<std::string>& args,
                                        std::string_view subcommand, const RootPinning& pinning,
                                        const ChildLimits& limits) {
    std::vector<std::string> full = pinning.options;
    full.insert(full.end(), args.begin(), args.end());
    CapturedRun run = run_captured("git", full, std::string(directory), limits, pinning.environment);
    const auto seconds = [](std::chrono::milliseconds span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count());
    };
    const std::string stopped = "git " + std::string(subcommand) + " was stopped: ";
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
