/*
 * Builds a GitError's user-facing text: a kind prefix joined to the unchanged detail.
 */
#include "git/error.hpp"

namespace tarvelline::git {

std::string GitError::message() const {
    std::string_view prefix;
    switch (kind) {
        // Returns at once, since this kind has no prefix and no detail is added.
        case Kind::NotARepository: return "Not a git repository";
        case Kind::CommandFailed: prefix = "Git command failed: "; break;
        case Kind::Parse: prefix = "Parse error: "; break;
    }
    std::string text;
    text.reserve(prefix.size() + detail.size());
    text.append(prefix).append(detail);
    return text;
}

}  // namespace tarvelline::git
