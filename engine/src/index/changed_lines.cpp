#include "index/changed_lines.hpp"

namespace tarvelline::index {

void add_hunk_changes(const git::DiffHunk& hunk, ChangedLines& out) {
    if (hunk.new_count != 0) out.has_new_side = true;
    // The number the next new-side line would get. A header with a new count of 0
    // names the line before the removal (git's convention), not the one after.
    std::uint64_t next_new = std::uint64_t{hunk.new_start} + (hunk.new_count == 0 ? 1 : 0);
    bool in_run = false, added = false;
    std::uint64_t added_first = 0, added_last = 0, run_point = 0;
    LineRange removed{1, 0};  // the run's removed old lines; none yet
    const auto close_run = [&] {
        if (in_run && added) {
            out.added.push_back({static_cast<std::uint32_t>(added_first), static_cast<std::uint32_t>(added_last)});
        } else if (in_run && run_point <= UINT32_MAX) {
            out.removal_points.push_back(static_cast<std::uint32_t>(run_point));
            out.removed_old.push_back(removed);
        }
        in_run = added = false;
    };
    for (const git::DiffLine& line : hunk.lines) {
        if (line.change_type == git::DiffLineKind::Context) {
            close_run();
            if (line.new_line) next_new = std::uint64_t{*line.new_line} + 1;
            continue;
        }
        if (!in_run) {
            in_run = true;
            run_point = next_new == 0 ? 0 : next_new - 1;
            removed = {1, 0};
        }
        if (line.change_type == git::DiffLineKind::Remove && line.old_line) {
            if (removed.first > removed.last) removed.first = *line.old_line;
            removed.last = *line.old_line;
        }
        if (line.change_type == git::DiffLineKind::Add && line.new_line) {
            if (!added) added_first = *line.new_line;
            added = true;
            added_last = *line.new_line;
            next_new = std::uint64_t{*line.new_line} + 1;
        }
    }
    close_run();
}

}  // namespace tarvelline::index
