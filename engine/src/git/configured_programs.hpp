#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "git/error.hpp"

namespace tarvelline::git {

// The git options, placed before the subcommand, under which no program named by
// a repository's configuration runs:
//   - no file system monitor, and hooks looked up under /dev/null, where none can be
//     (an empty core.hooksPath would mean the root directory);
//   - no signature check by log, which would start gpg.program;
//   - no fetch of any kind, which a partial clone would make on its own to get a
//     missing object, starting the remote's upload-pack command or a remote helper;
//   - every filter driver named in the configuration emptied and made optional, so
//     that reading a working tree file runs no clean or process command;
//   - no optional locks, so that status leaves the index as it is.
// `configured_keys` is the output of `git config -z --name-only --get-regexp`
// for kConfiguredProgramKeys. A driver or protocol name that the command line
// cannot carry (one holding '=') is refused with CommandFailed.
GitResult<std::vector<std::string>> program_guard_options(std::string_view configured_keys);

// The configuration keys whose names program_guard_options needs.
inline constexpr std::string_view kConfiguredProgramKeys = "^(filter|protocol)\\.";

// Reads those keys in `directory` (running `git config`, which starts nothing
// else) and gives program_guard_options for them. Git's own failure to read the
// configuration is CommandFailed with its standard error. `directory` must hold
// no NUL byte.
GitResult<std::vector<std::string>> read_program_guard(std::string_view directory);

}  // namespace tarvelline::git
