#include "git/unified_diff.hpp"

#include "git/text.hpp"
#include "text/white_space.hpp"

namespace tarvelline::git {

std::string_view diff_line_kind_name(DiffLineKind kind) noexcept {
    switch (kind) {
        case DiffLineKind::Add: return "add";
        case DiffLineKind::Remove: return "remove";
        case DiffLineKind::Context: return "context";
    }
    return "context";
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_hunk_range(std::string_view range) noexcept {
    const std::size_t comma = range.find(',');
    if (comma == std::string_view::npos) {
        const auto start = parse_u32(range);
        if (!start) return std::nullopt;
        return std::pair{*start, std::uint32_t{1}};
    }
    const auto start = parse_u32(range.substr(0, comma));
    const auto count = parse_u32(range.substr(comma + 1));
    if (!start || !count) return std::nullopt;
    return std::pair{*start, *count};
}

namespace {

// A hunk header "@@ -a,b +c,d @@ ...", read into a new hunk; nothing when it does not read.
std::optional<DiffHunk> read_hunk_header(std::string_view line, const std::string& path) {
    const std::size_t close = line.find("@@", 2);
    if (close == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> parts = text::split_white_space(text::trim_white_space(line.substr(2, close - 2)));
    if (parts.size() < 2 || parts[0].front() != '-' || parts[1].front() != '+') return std::nullopt;
    const auto old_range = parse_hunk_range(parts[0].substr(1));
    const auto new_range = parse_hunk_range(parts[1].substr(1));
    if (!old_range || !new_range) return std::nullopt;

    DiffHunk hunk;
    hunk.path = path;
    hunk.header = std::string(line);
    hunk.old_start = old_range->first;
    hunk.old_count = old_range->second;
    hunk.new_start = new_range->first;
    hunk.new_count = new_range->second;
    return hunk;
}

// The file a "--- a/P" or "+++ b/P" header names, or nothing for another line. Git
// quotes a name with special characters whole, prefix included ("--- \"a/P\""),
// and ends a name that holds a space with a tab, which is not part of it.
std::optional<std::string> header_file(std::string_view line) {
    const bool old_side = line.starts_with("--- ");
    if (!old_side && !line.starts_with("+++ ")) return std::nullopt;
    std::string_view rest = line.substr(4);
    if (!rest.empty() && rest.back() == '\t') rest.remove_suffix(1);
    const std::string_view prefix = old_side ? "a/" : "b/";
    if (rest.starts_with(prefix)) return std::string(rest.substr(prefix.size()));
    if (!rest.starts_with('"')) return std::nullopt;
    std::string name = unquote_path(rest);  // unchanged, so still quoted, when not a whole quoted field
    if (!name.starts_with(prefix)) return std::nullopt;
    return name.substr(prefix.size());
}

class DiffReader {
public:
    std::vector<DiffHunk> read(std::string_view diff) {
        LineReader reader(diff);
        for (std::string_view line; reader.next(line);) take(line);
        close_hunk();
        return std::move(hunks_);
    }

private:
    void take(std::string_view line) {
        // While the header's counts say lines remain, a line is hunk content by its first
        // character: a removed "-- a/x" reads "--- a/x" and is not a file header.
        if (open_ && (old_left_ > 0 || new_left_ > 0) && !line.empty() &&
            (line[0] == ' ' || line[0] == '-' || line[0] == '+' || line[0] == '\\')) {
            add_content(line);
            return;
        }
        if (line.starts_with("diff --git")) {
            close_hunk();
            path_.clear();
        } else if (auto file = header_file(line)) {
            path_ = std::move(*file);
        } else if (line.starts_with("--- /dev/null") || line.starts_with("+++ /dev/null")) {
            // the other header line names the file
        } else if (line.starts_with("@@")) {
            close_hunk();
            if (auto hunk = read_hunk_header(line, path_)) {
                current_ = std::move(*hunk);
                open_ = true;
                old_line_ = current_.old_start;
                new_line_ = current_.new_start;
                old_left_ = current_.old_count;
                new_left_ = current_.new_count;
            }
        } else if (open_ && !line.empty()) {
            add_content(line);
        }
    }

    void add_content(std::string_view line) {
        DiffLine out;
        switch (line[0]) {
            case ' ':
                out.change_type = DiffLineKind::Context;
                out.old_line = old_line_++;
                out.new_line = new_line_++;
                if (old_left_ > 0) --old_left_;
                if (new_left_ > 0) --new_left_;
                break;
            case '-':
                out.change_type = DiffLineKind::Remove;
                out.old_line = old_line_++;
                if (old_left_ > 0) --old_left_;
                break;
            case '+':
                out.change_type = DiffLineKind::Add;
                out.new_line = new_line_++;
                if (new_left_ > 0) --new_left_;
                break;
            default:  // "\ No newline at end of file" and anything else
                return;
        }
        out.content = std::string(line.substr(1));
        current_.lines.push_back(std::move(out));
    }

    void close_hunk() {
        if (!open_) return;
        hunks_.push_back(std::move(current_));
        current_ = DiffHunk{};
        open_ = false;
    }

    std::vector<DiffHunk> hunks_;
    DiffHunk current_;
    bool open_ = false;
    std::string path_;
    std::uint32_t old_line_ = 0, new_line_ = 0;  // numbers of the next old and new line
    std::uint32_t old_left_ = 0, new_left_ = 0;  // lines the header still announces
};

}  // namespace

std::vector<DiffHunk> parse_unified_diff(std::string_view diff) {
    return DiffReader().read(diff);
}

}  // namespace tarvelline::git
