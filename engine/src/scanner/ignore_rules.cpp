#include "scanner/ignore_rules.hpp"

namespace tarvelline::scanner {
namespace {

// Drops trailing spaces that are not escaped with a backslash.
std::string_view trim_trailing_spaces(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') {
        std::size_t slashes = 0;
        while (slashes < end - 1 && line[end - 2 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 1) break;  // "\ " keeps its space
        --end;
    }
    return line.substr(0, end);
}

}  // namespace

IgnoreRules IgnoreRules::parse(std::string_view text) {
    IgnoreRules out;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        line = trim_trailing_spaces(line);
        bool negated = false;
        if (line.front() == '!') {
            negated = true;
            line.remove_prefix(1);
        }
        bool dir_only = false;
        if (line.ends_with('/')) {
            // A '/' that ends the line is the directory marker, unless escaped.
            std::size_t slashes = 0;
            while (slashes + 1 < line.size() && line[line.size() - 2 - slashes] == '\\') ++slashes;
            if (slashes % 2 == 0) {
                dir_only = true;
                line.remove_suffix(1);
            }
        }
        if (line.empty()) continue;
        const bool anchored = line.find('/') != std::string_view::npos;
        if (line.front() == '/') line.remove_prefix(1);
        if (line.empty()) continue;
        auto glob = glob::Glob::compile(line, glob::ignore_file_dialect());
        if (!glob) continue;
        out.rules_.push_back(Rule{std::move(*glob), negated, dir_only, anchored});
    }
    return out;
}

IgnoreMatch IgnoreRules::match(std::string_view relative, bool is_dir) const {
    if (rules_.empty()) return IgnoreMatch::None;
    const std::size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (it->dir_only && !is_dir) continue;
        if (it->glob.matches(it->anchored ? relative : name)) {
            return it->negated ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore;
        }
    }
    return IgnoreMatch::None;
}

}  // namespace tarvelline::scanner
