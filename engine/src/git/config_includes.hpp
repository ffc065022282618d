#pragma once
#include <optional>
#include <string>
#include <vector>

#include "git/error.hpp"

namespace tarvelline::git {

// Every git command opens, before anything else, each file that a configuration
// file includes (include.path, and includeIf.<condition>.path whatever the
// condition), then each file those include, and so on. A special one (see
// is_special_file) would keep every command of the repository waiting: this
// looks through `config_files` (see check_planted_files) and the files they
// include, as deep as git goes, and gives CommandFailed "refusing to run git: the
// configuration includes '<path>', which is not a regular file" for the first
// special one, or the failure of git reading a file that names includes.
// A configuration file whose text never says "include" (in any case) includes
// nothing and costs no git process; one that does is read by git outside any
// repository, where nothing is included.
std::optional<GitError> refuse_special_includes(const std::vector<std::string>& config_files);

}  // namespace tarvelline::git
