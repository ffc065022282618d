#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "git/error.hpp"

namespace tarvelline::git {

// The argument list of one git run, built so that nothing a caller supplies can act as
// an option. Fixed words chosen by the system come first; caller-supplied revisions
// follow "--end-of-options"; caller-supplied paths follow "--". Whenever revisions are
// given, "--" is always written after them (even without paths): otherwise `git diff A B`
// with a path outside the repository for A or B silently turns into `--no-index` and
// reads that file.
//
//   GitCommand("diff").arg("-U3").revision(a).revision(b).path(p)
//     -> diff -U3 --end-of-options A B -- P
class GitCommand {
public:
    explicit GitCommand(std::string_view subcommand) { fixed_.emplace_back(subcommand); }

    // A fixed option or word chosen by the system; always placed before any revision.
    GitCommand& arg(std::string_view fixed) {
        fixed_.emplace_back(fixed);
        return *this;
    }
    // A revision from a caller. One beginning with "-" is refused when the list is built
    // (git reads some options, such as --no-index, even after --end-of-options).
    GitCommand& revision(std::string_view rev) {
        revisions_.emplace_back(rev);
        return *this;
    }
    // A repository path from a caller.
    GitCommand& path(std::string_view p) {
        paths_.emplace_back(p);
        return *this;
    }

    // The arguments to pass after the program name, or the refusal of a revision.
    GitResult<std::vector<std::string>> arguments() const;

    // Whether git looks into the work trees of submodules for this command:
    // status, and a diff with the work tree on one side (fewer than two
    // revisions, without --staged or --cached).
    bool looks_into_submodules() const;

private:
    std::vector<std::string> fixed_;
    std::vector<std::string> revisions_;
    std::vector<std::string> paths_;
};

}  // namespace tarvelline::git
