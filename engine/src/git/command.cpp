/*
 * Builds GitCommand's argument list after checking its revisions, and judges from the subcommand
 * and revisions whether git reads submodule work trees.
 */
#include "git/command.hpp"

namespace tarvelline::git {

GitResult<std::vector<std::string>> GitCommand::arguments() const {
    for (const std::string& rev : revisions_) {
        // This check runs before anything is built, so one revision starting with '-' refuses the
        // whole run. An empty revision passes.
        if (!rev.empty() && rev.front() == '-')
            return GitError::command_failed("refusing revision '" + rev + "': a revision may not begin with '-'");
    }
    std::vector<std::string> args;
    args.reserve(fixed_.size() + revisions_.size() + paths_.size() + 2);
    args.insert(args.end(), fixed_.begin(), fixed_.end());
    if (!revisions_.empty()) {
        args.emplace_back("--end-of-options");
        args.insert(args.end(), revisions_.begin(), revisions_.end());
    }
    if (!revisions_.empty() || !paths_.empty()) {
        args.emplace_back("--");
        args.insert(args.end(), paths_.begin(), paths_.end());
    }
    return args;
}

bool GitCommand::looks_into_submodules() const {
    // fixed_ is never empty, because the constructor always stores the subcommand first.
    const std::string& sub = fixed_.front();
    if (sub == "status") return true;
    // Two revisions compare commits only. With fewer, the work tree is one side unless --staged or
    // --cached selects the index.
    if (sub != "diff" || revisions_.size() >= 2) return false;
    for (const std::string& a : fixed_) {
        if (a == "--staged" || a == "--cached") return false;
    }
    return true;
}

}  // namespace tarvelline::git
