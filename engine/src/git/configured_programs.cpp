#include "git/configured_programs.hpp"

#include <future>
#include <optional>

#include "git/config_includes.hpp"
#include "git/git_child.hpp"
#include "git/ownership.hpp"
#include "git/interruption.hpp"
#include "git/planted_files.hpp"
#include "git/submodules.hpp"
#include "git/text.hpp"
#include "system/fork_guard.hpp"
#include "text/utf8.hpp"

namespace tarvelline::git {
namespace {

// The subsection of "section.subsection.name" (git prints section and name in
// lower case and the subsection as written), or nothing when the key has none.
bool subsection_of(std::string_view key, std::string_view section, std::string& out) {
    if (!key.starts_with(section) || key.size() <= section.size() || key[section.size()] != '.') return false;
    const std::size_t first = section.size();
    const std::size_t last = key.rfind('.');
    if (last == first) return false;
    out.assign(key.substr(first + 1, last - first - 1));
    return true;
}

void add_override(std::vector<std::string>& options, std::string_view key, std::string_view value) {
    options.emplace_back("-c");
    options.emplace_back(std::string(key).append("=").append(value));
}

// A path-valued setting: its key as git prints it and as the overrides write it,
// and whether git reads the file of its last value only (otherwise blame reads
// every one: an empty value clears only the files sorted before it).
struct PathSetting {
    std::string_view printed;
    std::string_view written;
    bool single;
};
constexpr PathSetting kPathSettings[] = {
    {"core.excludesfile", "core.excludesFile", true}, {"core.attributesfile", "core.attributesFile", true},
    {"diff.orderfile", "diff.orderFile", true},       {"mailmap.file", "mailmap.file", true},
    {"blame.ignorerevsfile", "blame.ignoreRevsFile", false},
};

// Notes the values of `setting` (in the order read) that git would read a
// special file from.
void find_special_files(const PathSetting& setting, const std::vector<std::string>& values,
                        std::string_view directory, ConfiguredNames& names) {
    for (std::size_t i = setting.single && !values.empty() ? values.size() - 1 : 0; i < values.size(); ++i) {
        if (values[i].empty()) continue;
        const auto file = setting_file(values[i], directory);
        if (file && is_special_file(*file, true))
            names.special_settings.push_back({std::string(setting.written), values[i], setting.single});
    }
}

GitError special_setting_refused(const SpecialSetting& setting, std::string_view where) {
    return GitError::command_failed("refusing to run git: " + text::utf8_lossy(where) + setting.key + " names '" +
                                    text::utf8_lossy(setting.value) + "', which is not a regular file");
}

// Whether the guard of `names` reads `key` from /dev/null.
bool overridden(const ConfiguredNames& names, std::string_view key) {
    for (const SpecialSetting& setting : names.special_settings) {
        if (setting.overridable && setting.key == key) return true;
    }
    return false;
}

// Built inside a ForkGuard, so a child forked while another thread builds it
// does not find its guard held.
const std::vector<std::string>& static_guard() {
    static system::ProcessValue<const std::vector<std::string>> options;
    return options.get([] { return program_guard_options(ConfiguredNames{}); });
}

// Refuses the repository's planted special files and special includes, on which
// git would wait before doing anything else; otherwise its git directory.
GitResult<std::string> refuse_special_files(std::string_view directory) {
    auto files = check_planted_files(directory);
    if (!files) return files.error();
    if (auto refused = refuse_special_includes(files.value().config_files)) return *std::move(refused);
    return std::move(files.value().git_dir);
}

GitResult<ConfiguredNames> read_names(std::string_view directory, const RootPinning& pinning) {
    const std::vector<std::string> args{"config", "-z", "--get-regexp", std::string(kConfiguredProgramKeys)};
    auto run = run_git_child(directory, args, "config", pinning);
    if (!run) return run.error();
    // Status 1 is git's answer for "no such key".
    if (run.value().exit_code == 1) return ConfiguredNames{};
    if (!run.value().succeeded) return GitError::command_failed(text::utf8_lossy(run.value().err));
    return configured_names(run.value().out, directory);
}

// The index as `ls-files --stage` lists it.
GitResult<std::string> list_index(std::string_view directory, const RootPinning& pinning) {
    std::vector<std::string> args = static_guard();
    args.insert(args.end(), {"ls-files", "-z", "--stage"});
    auto run = run_git_child(directory, args, "ls-files", pinning);
    if (!run) return run.error();
    if (!run.value().succeeded) return GitError::command_failed(text::utf8_lossy(run.value().err));
    return std::move(run.value().out);
}

// Merges into `names` the filter drivers and protocols of every populated
// submodule listed in `index` (the top repository's `ls-files --stage`), and of
// theirs in turn.
std::optional<GitError> merge_submodule_names(std::string_view directory, const std::string& index,
                                              ConfiguredNames& names) {
    SubmoduleWalk walk;
    walk.add(directory, index);
    while (auto next = walk.next()) {
        const std::string& sub = *next;
        auto git_dir = refuse_special_files(sub);
        if (!git_dir) return git_dir.error();
        const RootPinning pinning = pin_to_root(sub);
        auto own = read_names(sub, pinning);
        if (!own) return own.error();
        // The top's overrides hold in the submodule too; one of its own would
        // reach the top repository and every other submodule.
        for (const SpecialSetting& setting : own.value().special_settings) {
            if (!overridden(names, setting.key))
                return special_setting_refused(setting, "in the configuration of submodule '" + sub + "', ");
        }
        names.filters.merge(own.value().filters);
        names.protocols.merge(own.value().protocols);
        // No git process for an index that surely lists no gitlink.
        auto nested = index_may_list_gitlinks(git_dir.value()) ? list_index(sub, pinning)
                                                               : GitResult<std::string>(std::string());
        if (!nested) return nested.error();
        walk.add(sub, nested.value());
    }
    return std::nullopt;
}

}  // namespace

GitResult<ConfiguredNames> configured_names(std::string_view config_output, std::string_view directory) {
    ConfiguredNames names;
    std::vector<std::string> path_values[std::size(kPathSettings)];
    std::string name;
    NulEntryReader entries(config_output);
    for (std::string_view entry; entries.next(entry);) {
        const std::size_t newline = entry.find('\n');
        const std::string_view key = entry.substr(0, newline);
        for (std::size_t i = 0; i < std::size(kPathSettings); ++i) {
            // A setting without a value is an error to git, which reads no file for it.
            if (key == kPathSettings[i].printed && newline != std::string_view::npos)
                path_values[i].emplace_back(entry.substr(newline + 1));
        }
        std::set<std::string>* named = subsection_of(key, "filter", name)     ? &names.filters
                                       : subsection_of(key, "protocol", name) ? &names.protocols
                                                                              : nullptr;
        if (!named) continue;
        // `-c` splits at the first '=': such a name would override some other key.
        if (name.find('=') != std::string::npos)
            return GitError::command_failed("refusing to run git: the configuration names '" + text::utf8_lossy(name) +
                                            "', which cannot be overridden on the command line");
        named->insert(name);
    }
    for (std::size_t i = 0; i < std::size(kPathSettings); ++i)
        find_special_files(kPathSettings[i], path_values[i], directory, names);
    return names;
}

std::vector<std::string> program_guard_options(const ConfiguredNames& names) {
    std::vector<std::string> options;
    options.reserve(9 + 8 * names.filters.size() + 2 * names.protocols.size() + 2 * names.special_settings.size());
    add_override(options, "core.fsmonitor", "false");
    add_override(options, "core.hooksPath", "/dev/null");
    add_override(options, "log.showSignature", "false");
    add_override(options, "protocol.allow", "never");
    // An empty command is no command; a required driver without one would fail.
    for (const std::string& driver : names.filters) {
        const std::string prefix = "filter." + driver + ".";
        add_override(options, prefix + "clean", "");
        add_override(options, prefix + "smudge", "");
        add_override(options, prefix + "process", "");
        add_override(options, prefix + "required", "false");
    }
    // A protocol's own setting outranks protocol.allow.
    for (const std::string& protocol : names.protocols)
        add_override(options, "protocol." + protocol + ".allow", "never");
    for (const SpecialSetting& setting : names.special_settings) {
        if (setting.overridable) add_override(options, setting.key, "/dev/null");
    }
    options.emplace_back("--no-optional-locks");
    return options;
}

GitResult<ProgramGuard> read_program_guard(std::string_view directory, bool submodules) {
    auto git_dir = refuse_special_files(directory);
    if (!git_dir) return git_dir.error();
    // Git checks the owner of the repository it runs in, not of its submodules.
    if (auto refused = refuse_as_git_would_another_users_repository(directory, git_dir.value())) return *refused;
    const RootPinning pinning = pin_to_root(directory);
    // The index listing needs nothing from the configuration: it runs meanwhile,
    // unless the index surely lists no gitlink.
    std::future<GitResult<std::string>> index;
    if (submodules && index_may_list_gitlinks(git_dir.value()))
        index = start_alongside([&] { return list_index(directory, pinning); });
    auto names = read_names(directory, pinning);
    auto listed = index.valid() ? wait_for_result(index) : GitResult<std::string>(std::string());
    if (!names) return names.error();
    for (const SpecialSetting& setting : names.value().special_settings) {
        if (!setting.overridable) return special_setting_refused(setting, "");
    }
    if (!listed) return listed.error();
    if (submodules) {
        if (auto refused = merge_submodule_names(directory, listed.value(), names.value())) return *refused;
    }
    return ProgramGuard{program_guard_options(names.value()), submodules};
}

}  // namespace tarvelline::git
