/*
 * Finds which old-side symbols owned the lines removed at a symbol's edge, for each changed file
 * that has such removals. A first pass over the sites asks removals_at_edges for each site's flags
 * and adds each needing site's path (and old path on a rename) to one whole-file diff command. The
 * diff is run once and parsed into hunks. old_texts_of rebuilds each file's old text from them,
 * and owners_from_old_side reads the owners from that text. Sites not asked, or missing from the
 * output, keep an empty list.
 */
#include "index/edge_removals.hpp"

#include <algorithm>
#include <unordered_map>

#include "index/removal_owners.hpp"

namespace tarvelline::index {
namespace {

// As many lines of context as git takes: each file's diff is one hunk holding
// the whole file.
constexpr std::string_view kWholeFileContext = "--unified=2147483647";

// The old-side text of each file of `diff` (by its path in the hunks): its
// context and removed lines, each at its old line number, joined with "\n".
std::unordered_map<std::string, std::string, KeyedTextHash, std::equal_to<>> old_texts_of(
    const std::vector<git::DiffHunk>& diff) {
    // Slots are indexed by old line number minus one and point into the hunks' lines. A slot no
    // hunk line filled stays null and comes out as an empty line.
    std::unordered_map<std::string, std::vector<const std::string*>, KeyedTextHash, std::equal_to<>> lines;
    for (const git::DiffHunk& hunk : diff) {
        std::vector<const std::string*>& file = lines[hunk.path];
        for (const git::DiffLine& line : hunk.lines) {
            // Added lines have no old side, and a missing or zero old number has no 1-based slot
            // to go to.
            if (line.change_type == git::DiffLineKind::Add || !line.old_line || *line.old_line == 0) continue;
            // The list grows only to the highest old line seen so far, so earlier slots filled by
            // other hunks are kept.
            if (file.size() < *line.old_line) file.resize(*line.old_line, nullptr);
            file[*line.old_line - 1] = &line.content;
        }
    }
    std::unordered_map<std::string, std::string, KeyedTextHash, std::equal_to<>> out;
    for (auto& [path, file] : lines) {
        std::string text;
        for (const std::string* line : file) {
            if (line) text.append(*line);
            text.push_back('\n');
        }
        out.emplace(path, std::move(text));
    }
    return out;
}

}  // namespace

std::vector<std::vector<std::optional<RemovalOwners>>> owners_of_edge_removals(const git::GitRepo& repo,
                                                                               std::span<const std::string> revisions,
                                                                               std::span<const RemovalSite> sites) {
    // Each entry starts as an empty list; at_edge and asked are kept parallel to sites.
    std::vector<std::vector<std::optional<RemovalOwners>>> out(sites.size());
    std::vector<std::vector<bool>> at_edge(sites.size());
    std::vector<bool> asked(sites.size(), false);
    git::GitCommand command = git::hunks_command(kWholeFileContext);
    for (const std::string& revision : revisions) command.revision(revision);
    bool needed = false;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const RemovalSite& site = sites[i];
        // An emptied file has no new side for its symbols to be on.
        if (!site.changed || !site.changed->has_new_side || site.changed->removal_points.empty() ||
            site.symbols.empty())
            continue;
        std::vector<LineRange> spans;
        spans.reserve(site.symbols.size());
        for (const IndexSymbol& s : site.symbols) spans.push_back({s.span.start_line, s.span.end_line});
        // One flag per removal point, true when it lies at an edge of one of the spans; a site
        // with no true flag needs no old side.
        at_edge[i] = removals_at_edges(spans, *site.changed);
        if (std::find(at_edge[i].begin(), at_edge[i].end(), true) == at_edge[i].end()) continue;
        command.path(site.path);
        // The old path is added too, so the file's old side lies within the asked paths.
        if (site.old_path && *site.old_path != site.path) command.path(*site.old_path);
        asked[i] = needed = true;
    }
    // No site needs an old side, so git is not run at all.
    if (!needed) return out;
    const git::GitResult<std::string> diff = repo.run(command);
    // A failed run leaves every list empty, so removals count as before.
    if (!diff) return out;
    const auto old_texts = old_texts_of(git::parse_unified_diff(diff.value()));
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (!asked[i]) continue;
        // Looked up by the site's path, the path the hunks give the file.
        const auto text = old_texts.find(sites[i].path);
        if (text == old_texts.end()) continue;
        auto owners = owners_from_old_side(sites[i].symbols, text->second, sites[i].language, *sites[i].changed,
                                           at_edge[i]);
        // With no owners read, the site keeps its empty list.
        if (owners) out[i] = std::move(*owners);
    }
    return out;
}

}  // namespace tarvelline::index
