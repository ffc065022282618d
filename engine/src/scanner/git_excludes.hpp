#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::scanner {

// Where git's global excludes file is: core.excludesFile from the global git
// configuration ($GIT_CONFIG_GLOBAL when set, else $XDG_CONFIG_HOME/git/config
// and then ~/.gitconfig, the later winning), else $XDG_CONFIG_HOME/git/ignore
// or ~/.config/git/ignore. Nothing when no home directory is known.
std::optional<std::string> global_excludes_path();

// core.excludesFile from the text of one git config file, '~/' expanded with
// `home`. Exposed for tests.
std::optional<std::string> parse_excludes_file_setting(std::string_view config, std::string_view home);

}  // namespace tarvelline::scanner
