#pragma once
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git/error.hpp"

namespace tarvelline::git {

// The configuration keys read before a repository's commands run: filter drivers
// and protocols, which name programs, and the path-valued settings that git reads
// a file from (core.excludesFile, core.attributesFile, diff.orderFile,
// mailmap.file, blame.ignoreRevsFile).
inline constexpr std::string_view kConfiguredProgramKeys =
    "^(filter|protocol)\\.|^(core\\.(excludesfile|attributesfile)|diff\\.orderfile|mailmap\\.file|"
    "blame\\.ignorerevsfile)$";

// A path-valued setting whose file is special (see is_special_file): git would
// wait on it for ever or read it without end.
struct SpecialSetting {
    std::string key;    // as the override writes it, e.g. "core.excludesFile"
    std::string value;  // as configured
    // The setting takes one value, which an override replaces; blame reads every
    // file that blame.ignoreRevsFile names, which no override can take away.
    bool overridable = true;
};

// What one repository's configuration names, from the output of
// `git config -z --get-regexp kConfiguredProgramKeys`.
struct ConfiguredNames {
    std::set<std::string> filters;    // filter driver names
    std::set<std::string> protocols;  // protocol names
    std::vector<SpecialSetting> special_settings;
};

// Reads the configuration output of the repository in `directory` (a relative
// path that a setting names is taken from there, the work tree's root). A driver
// or protocol name that the command line cannot carry (one holding '=') is
// refused with CommandFailed.
GitResult<ConfiguredNames> configured_names(std::string_view config_output, std::string_view directory);

// The git options, placed before the subcommand, under which no program named by
// a repository's configuration runs and no special file named by it is read:
//   - no file system monitor, and hooks looked up under /dev/null, where none can be
//     (an empty core.hooksPath would mean the root directory);
//   - no signature check by log, which would start gpg.program;
//   - no fetch of any kind, which a partial clone would make on its own to get a
//     missing object, starting the remote's upload-pack command or a remote helper;
//   - every filter driver named in `names` emptied and made optional, so that
//     reading a working tree file runs no clean or process command;
//   - every overridable special setting read from /dev/null;
//   - no optional locks, so that status leaves the index as it is.
// Git passes -c options on to the git commands it runs in submodules, so the
// names of submodules' configurations, merged in, hold there too.
std::vector<std::string> program_guard_options(const ConfiguredNames& names);

// The options of one reading of the configuration, for every command run under it.
struct ProgramGuard {
    std::vector<std::string> options;
    // The names of every populated submodule's configuration are in `options`, as
    // the commands that look into submodules' work trees need.
    bool covers_submodules = false;
};

// Reads the configuration of the repository in `directory`, after refusing its
// planted special files (check_planted_files), special includes
// (refuse_special_includes) and, as git would, its owner
// (refuse_as_git_would_another_users_repository), and gives the guard for it, or refuses a special
// setting that cannot be overridden. With `submodules`, the
// same is done for each populated submodule of its index, nested ones included:
// their filter drivers and protocols are overridden as well, and a special file
// that one of them names or holds is refused, as an override would reach the top
// repository too. Git's own failure to read a configuration is CommandFailed
// with its standard error. `directory` must hold no NUL byte.
GitResult<ProgramGuard> read_program_guard(std::string_view directory, bool submodules);

}  // namespace tarvelline::git
