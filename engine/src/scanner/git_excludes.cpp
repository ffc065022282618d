/*
 * Locates git's global excludes file. It reads core.excludesFile from the global config files
 * chosen by the environment, else falls back to the default ignore path. The parser covers part of
 * git's config syntax: sections, comments, quotes, three escapes and a leading '~'. Later lines
 * and later files override earlier ones.
 */
#include "scanner/git_excludes.hpp"

#include <cctype>
#include <cstdlib>

#include "git_layout/small_file.hpp"

namespace tarvelline::scanner {
namespace {

constexpr std::size_t kConfigLimit = 1 << 20;

// An unset variable and an empty one both come back empty.
std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A config value: quotes removed, escapes resolved, comments cut.
std::string config_value(std::string_view raw) {
    std::string out;
    bool quoted = false;
    std::size_t keep = 0;  // length of `out` without unquoted trailing blanks
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            keep = out.size();
        } else if (!quoted && (c == '#' || c == ';')) {
            break;
        } else if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e);
            keep = out.size();
        } else {
            out.push_back(c);
            // Unquoted blanks are appended but not counted in keep, so trailing ones are cut. For
            // `~/x  # note`, parsing stops at '#' with out "~/x  " and keep 3, giving "~/x".
            if (quoted || (c != ' ' && c != '\t' && c != '\r')) keep = out.size();
        }
    }
    out.resize(keep);
    return out;
}

std::string expand_home(std::string value, std::string_view home) {
    // "~user" is kept as written. With no home, the value becomes empty, which the caller treats
    // as unsetting.
    if (value == "~" || value.starts_with("~/")) {
        if (home.empty()) return {};
        return std::string(home) + value.substr(1);
    }
    return value;
}

}  // namespace

std::optional<std::string> parse_excludes_file_setting(std::string_view config, std::string_view home) {
    std::optional<std::string> found;
    bool in_core = false;
    while (!config.empty()) {
        const std::size_t nl = config.find('\n');
        std::string_view line = trim(config.substr(0, nl));
        config.remove_prefix(nl == std::string_view::npos ? config.size() : nl + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                in_core = false;
                continue;
            }
            // "[core]" only; "[core "sub"]" is a different section.
            in_core = iequals(trim(line.substr(1, close - 1)), "core");
            // Text after a header, as in "[core] excludesfile = x", is read as a key line of the
            // new section.
            line = trim(line.substr(close + 1));
            if (line.empty()) continue;
        }
        if (!in_core) continue;
        const std::size_t eq = line.find('=');
        const std::string_view key = trim(line.substr(0, eq));
        if (!iequals(key, "excludesfile") || eq == std::string_view::npos) continue;
        std::string value = expand_home(config_value(trim(line.substr(eq + 1))), home);
        // An empty value cancels earlier ones in this file.
        if (value.empty()) {
            found.reset();
        } else {
            found = std::move(value);
        }
    }
    return found;
}

std::optional<std::string> global_excludes_path() {
    const std::string_view home = env("HOME");
    const std::string_view xdg = env("XDG_CONFIG_HOME");
    std::optional<std::string> setting;
    auto consider = [&](const std::string& file) {
        if (auto text = git_layout::read_small_file(file, kConfigLimit)) {
            // Only a file that yields a value replaces the setting. A later file with no setting,
            // or an empty one, keeps an earlier file's value.
            if (auto v = parse_excludes_file_setting(*text, home)) setting = std::move(v);
        }
    };
    const char* global = std::getenv("GIT_CONFIG_GLOBAL");
    // When set, even to an empty string, GIT_CONFIG_GLOBAL replaces both default files.
    if (global) {
        consider(global);
    } else {
        if (!xdg.empty()) consider(std::string(xdg) + "/git/config");
        else if (!home.empty()) consider(std::string(home) + "/.config/git/config");
        if (!home.empty()) consider(std::string(home) + "/.gitconfig");
    }
    if (setting) return setting;
    // With HOME=/h, XDG_CONFIG_HOME unset and no setting, the result is "/h/.config/git/ignore".
    if (!xdg.empty()) return std::string(xdg) + "/git/ignore";
    if (!home.empty()) return std::string(home) + "/.config/git/ignore";
    return std::nullopt;
}

}  // namespace tarvelline::scanner
