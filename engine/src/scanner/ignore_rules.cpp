/*
 * Parses ignore-file text into compiled glob rules and decides whether a relative path is ignored,
 * whitelisted or neither. parse gives each line negation, directory-only and anchoring flags.
 * index_rules then files each rule under the tail of its glob's literal suffix. match gathers only
 * rules whose key ends the path or name, plus unkeyed ones, and the last matching rule in file
 * order decides.
 */
#include "scanner/ignore_rules.hpp"

#include <algorithm>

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
    // A leading three-byte marker is removed so it does not join the first pattern.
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
        // Anchoring is decided after the directory marker is cut. So "build/" matches by name at
        // any depth, while "src/build" and "/build" match the whole relative path.
        const bool anchored = line.find('/') != std::string_view::npos;
        if (line.front() == '/') line.remove_prefix(1);
        if (line.empty()) continue;
        auto glob = glob::Glob::compile(line, glob::ignore_file_dialect());
        if (!glob) continue;
        out.rules_.push_back(Rule{std::move(*glob), negated, dir_only, anchored});
    }
    out.index_rules();
    return out;
}

void IgnoreRules::index_rules() {
    for (std::uint32_t i = 0; i < rules_.size(); ++i) {
        // Rules without a literal suffix go to unfiled_ and are tried for every path. The others
        // are keyed by at most the last kSuffixKey characters, anchored ones against the full
        // path, the rest against the name.
        const std::string suffix = rules_[i].glob.literal_suffix();
        if (suffix.empty()) {
            unfiled_.push_back(i);
            continue;
        }
        const std::string key = suffix.substr(suffix.size() - std::min(suffix.size(), kSuffixKey));
        (rules_[i].anchored ? anchored_by_suffix_ : names_by_suffix_)[key].push_back(i);
    }
}

void IgnoreRules::add_candidates(const SuffixIndex& index, std::string_view text,
                                 std::vector<std::uint32_t>& out) const {
    if (index.empty()) return;
    // Every tail length is tried because keys from short suffixes are shorter than kSuffixKey.
    for (std::size_t len = 1; len <= std::min(kSuffixKey, text.size()); ++len) {
        const auto found = index.find(std::string(text.substr(text.size() - len)));
        if (found != index.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
}

IgnoreMatch IgnoreRules::match(std::string_view relative, bool is_dir) const {
    if (rules_.empty()) return IgnoreMatch::None;
    const std::size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    // The rules this path can meet, tried from the last: the last match decides.
    std::vector<std::uint32_t> candidates(unfiled_);
    add_candidates(anchored_by_suffix_, relative, candidates);
    add_candidates(names_by_suffix_, name, candidates);
    std::sort(candidates.begin(), candidates.end());
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const Rule& rule = rules_[*it];
        if (rule.dir_only && !is_dir) continue;
        if (rule.glob.matches(rule.anchored ? relative : name)) {
            return rule.negated ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore;
        }
    }
    return IgnoreMatch::None;
}

}  // namespace tarvelline::scanner
