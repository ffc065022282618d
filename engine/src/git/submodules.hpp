#pragma once
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelline::git {

// Whether the index of the git directory `git_dir` may list a gitlink, the entry
// of a submodule: true unless the index is missing, or is a regular file whose
// entries, read one by one, hold no gitlink (mode 0160000) and no sparse
// directory (040000), and that keeps no entries in a shared index (no "link"
// extension). A no is certain; a yes only asks for the listing of the index, as
// does an index that does not read as one (of SHA-1 or SHA-256 names) or a
// `git_dir` that is empty.
bool index_may_list_gitlinks(const std::string& git_dir);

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
