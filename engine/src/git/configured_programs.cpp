#include "git/configured_programs.hpp"

#include <set>

#include "git/process.hpp"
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

}  // namespace

GitResult<std::vector<std::string>> program_guard_options(std::string_view configured_keys) {
    std::set<std::string> filters, protocols;
    std::string name;
    for (std::size_t pos = 0; pos < configured_keys.size();) {
        std::size_t end = configured_keys.find('\0', pos);
        if (end == std::string_view::npos) end = configured_keys.size();
        const std::string_view key = configured_keys.substr(pos, end - pos);
        pos = end + 1;
        std::set<std::string>* names = subsection_of(key, "filter", name)     ? &filters
                                       : subsection_of(key, "protocol", name) ? &protocols
                                                                              : nullptr;
        if (!names) continue;
        // `-c` splits at the first '=': such a name would override some other key.
        if (name.find('=') != std::string::npos)
            return GitError::command_failed("refusing to run git: the configuration names '" + text::utf8_lossy(name) +
                                            "', which cannot be overridden on the command line");
        names->insert(name);
    }

    std::vector<std::string> options;
    options.reserve(9 + 8 * filters.size() + 2 * protocols.size());
    add_override(options, "core.fsmonitor", "false");
    add_override(options, "core.hooksPath", "/dev/null");
    add_override(options, "log.showSignature", "false");
    add_override(options, "protocol.allow", "never");
    // An empty command is no command; a required driver without one would fail.
    for (const std::string& driver : filters) {
        const std::string prefix = "filter." + driver + ".";
        add_override(options, prefix + "clean", "");
        add_override(options, prefix + "smudge", "");
        add_override(options, prefix + "process", "");
        add_override(options, prefix + "required", "false");
    }
    // A protocol's own setting outranks protocol.allow.
    for (const std::string& protocol : protocols) add_override(options, "protocol." + protocol + ".allow", "never");
    options.emplace_back("--no-optional-locks");
    return options;
}

GitResult<std::vector<std::string>> read_program_guard(std::string_view directory) {
    const std::vector<std::string> args{"config", "-z", "--name-only", "--get-regexp",
                                        std::string(kConfiguredProgramKeys)};
    CapturedRun run = run_captured("git", args, std::string(directory));
    if (run.error_number != 0) return GitError::command_failed(os_error_text(run.error_number));
    // Status 1 is git's answer for "no such key".
    if (run.output.exit_code == 1) return program_guard_options({});
    if (!run.output.succeeded) return GitError::command_failed(text::utf8_lossy(run.output.err));
    return program_guard_options(run.output.out);
}

}  // namespace tarvelline::git
