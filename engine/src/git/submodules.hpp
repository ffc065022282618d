#pragma once
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelline::git {

// The populated submodules of a repository, nested ones included, each once: the
// gitlinks of an index whose directory (a real one, reached through no symbolic
// link, as git requires) holds a .git entry. Git's status and its diffs of the
// work tree run git in each of them.
class SubmoduleWalk {
public:
    // Adds the populated submodules of the repository in `directory`, whose index
    // `git ls-files -z --stage` printed as `index`.
    void add(std::string_view directory, std::string_view index);
    // The directory of the next submodule (its repository's joined with its
    // path), or nothing once every one has been given.
    std::optional<std::string> next();

private:
    std::vector<std::string> pending_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace tarvelline::git
