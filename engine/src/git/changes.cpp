/*
 * Turns git's text output into FileChange records. parse_status reads each porcelain line as two
 * status characters and a separator, then one path or a "source -> destination" pair.
 * parse_diff_files first reads the numstat text into a map from each file's new path to its line
 * counts. It then walks the name-status lines and attaches those counts by path. numstat_new_path
 * shrinks numstat's rename notation to the new path, so both outputs key the same file alike.
 */
#include "git/changes.hpp"

#include <unordered_map>
#include <utility>

#include "git/text.hpp"

namespace tarvelline::git {

// The switch names every enumerator; the trailing return only covers a value outside the enum.
std::string_view change_type_name(ChangeType type) noexcept {
    switch (type) {
        case ChangeType::Added: return "Added";
        case ChangeType::Modified: return "Modified";
        case ChangeType::Deleted: return "Deleted";
        case ChangeType::Renamed: return "Renamed";
        case ChangeType::Copied: return "Copied";
        case ChangeType::Unknown: return "Unknown";
    }
    return "Unknown";
}

namespace {

// Any other letter, such as 'T', 'U' or '?', gives Unknown.
ChangeType change_from_letter(char c) noexcept {
    switch (c) {
        case 'A': return ChangeType::Added;
        case 'M': return ChangeType::Modified;
        case 'D': return ChangeType::Deleted;
        case 'R': return ChangeType::Renamed;
        case 'C': return ChangeType::Copied;
        default: return ChangeType::Unknown;
    }
}

// Byte length of the character starting at `pos`. Text from git is valid UTF-8; stray
// bytes count as one character each so that odd input cannot run past the end.
std::size_t char_length(std::string_view s, std::size_t pos) noexcept {
    const auto c = static_cast<unsigned char>(s[pos]);
    // Example: lead byte 0xE2 gives 3 and 0xC3 gives 2, while a lone continuation byte such as
    // 0x80 gives 1.
    std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text counts as a single byte.
    if (pos + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k) {
        // A lead byte whose next bytes are not continuation bytes (10xxxxxx) also counts as one.
        if ((static_cast<unsigned char>(s[pos + k]) & 0xC0) != 0x80) return 1;
    }
    return len;
}

// Splits off the first `count` characters of `line` into `chars`; false when shorter.
bool take_chars(std::string_view line, std::size_t count, std::string_view* chars, std::string_view& rest) {
    // pos counts bytes and i counts characters, so the two differ once a multibyte character is
    // taken.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= line.size()) return false;
        const std::size_t len = char_length(line, pos);
        chars[i] = line.substr(pos, len);
        pos += len;
    }
    rest = line.substr(pos);
    return true;
}

ChangeType status_change(std::string_view x, std::string_view y) noexcept {
    // A status column wider than one byte gives '\0', which is neither ' ' nor '?', and so yields
    // Unknown.
    const char decider_x = x.size() == 1 ? x[0] : '\0';
    if (decider_x != ' ' && decider_x != '?') return change_from_letter(decider_x);
    if (y == "?") return ChangeType::Added;
    return y.size() == 1 ? change_from_letter(y[0]) : ChangeType::Unknown;
}

// "a\tb" gives {"a", "b"}, a trailing tab adds an empty last field, and a line without tabs gives
// itself.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (true) {
        const std::size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            return fields;
        }
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
}

struct LineCounts {
    std::uint32_t additions = 0;
    std::uint32_t deletions = 0;
};

}  // namespace

std::vector<FileChange> parse_status(std::string_view porcelain) {
    std::vector<FileChange> changes;
    LineReader reader(porcelain);
    for (std::string_view line; reader.next(line);) {
        std::string_view xy[3];
        std::string_view rest;
        // The third character is the separator before the path and is dropped.
        if (!take_chars(line, 3, xy, rest)) continue;

        FileChange change;
        change.status = status_change(xy[0], xy[1]);
        const bool paired = change.status == ChangeType::Renamed || change.status == ChangeType::Copied;
        if (paired) {
            std::string first = take_path(rest, " -> ");
            // When take_path leaves nothing in rest, the line held a single path, which is taken
            // as the new path with no source.
            if (rest.empty()) {
                change.path = std::move(first);
            } else {
                change.old_path = std::move(first);
                change.path = unquote_path(rest);
            }
        } else {
            change.path = unquote_path(rest);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

std::string numstat_new_path(std::string_view path) {
    constexpr std::string_view kArrow = " => ";
    const std::size_t open = path.find('{');
    if (open != std::string_view::npos) {
        const std::size_t arrow = path.find(kArrow, open + 1);
        const std::size_t close = arrow == std::string_view::npos ? arrow : path.find('}', arrow + kArrow.size());
        // A brace without a following arrow, or an arrow without a closing brace, falls through to
        // the plain form below.
        if (close != std::string_view::npos) {
            // Example: "src/{a => b}/x.rs" gives prefix "src/", middle "b" and suffix "/x.rs", so
            // the result is "src/b/x.rs".
            const std::string_view prefix = path.substr(0, open);
            const std::string_view middle = path.substr(arrow + kArrow.size(), close - arrow - kArrow.size());
            std::string_view suffix = path.substr(close + 1);
            // Git puts the shared "/" on both sides of the braces; with an empty new part
            // ("src/{sub => }/a.rs", "{sub => }/a.rs") one of them must go.
            if (middle.empty() && !suffix.empty() && suffix.front() == '/' &&
                (prefix.empty() || prefix.back() == '/'))
                suffix.remove_prefix(1);
            std::string out;
            out.reserve(prefix.size() + middle.size() + suffix.size());
            out.append(prefix).append(middle).append(suffix);
            return out;
        }
    }
    const std::size_t arrow = path.find(kArrow);
    // Example: "old.rs => new.rs" gives "new.rs".
    if (arrow != std::string_view::npos) return std::string(path.substr(arrow + kArrow.size()));
    return std::string(path);
}

std::vector<FileChange> parse_diff_files(std::string_view name_status, std::string_view numstat) {
    // Keyed by the unquoted new path, the same form change.path takes below. A path listed twice
    // keeps its last counts.
    std::unordered_map<std::string, LineCounts> counts;
    LineReader numstat_lines(numstat);
    for (std::string_view line; numstat_lines.next(line);) {
        if (line.empty()) continue;
        const std::size_t first_tab = line.find('\t');
        const std::size_t second_tab = first_tab == std::string_view::npos ? first_tab : line.find('\t', first_tab + 1);
        // Rows without both tabs carry no path and are skipped.
        if (second_tab == std::string_view::npos) continue;
        LineCounts c;
        // A column that parse_u32 gives no value for counts as 0.
        c.additions = parse_u32(line.substr(0, first_tab)).value_or(0);
        c.deletions = parse_u32(line.substr(first_tab + 1, second_tab - first_tab - 1)).value_or(0);
        counts.insert_or_assign(unquote_path(numstat_new_path(line.substr(second_tab + 1))), c);
    }

    std::vector<FileChange> changes;
    LineReader status_lines(name_status);
    for (std::string_view line; status_lines.next(line);) {
        if (line.empty()) continue;
        const std::vector<std::string_view> fields = split_tabs(line);
        // A line without a tab names no path.
        if (fields.size() < 2) continue;

        FileChange change;
        // Only the first letter counts, so "R100" gives Renamed and its similarity score is
        // ignored.
        change.status = fields[0].empty() ? ChangeType::Unknown : change_from_letter(fields[0].front());
        const bool paired = change.status == ChangeType::Renamed || change.status == ChangeType::Copied;
        // A rename or copy line with only one path falls back to treating it as the new path.
        if (paired && fields.size() >= 3) {
            change.old_path = unquote_path(fields[1]);
            change.path = unquote_path(fields[2]);
        } else {
            change.path = unquote_path(fields[1]);
        }
        // A path that numstat did not list keeps 0 and 0.
        if (const auto found = counts.find(change.path); found != counts.end()) {
            change.additions = found->second.additions;
            change.deletions = found->second.deletions;
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace tarvelline::git
