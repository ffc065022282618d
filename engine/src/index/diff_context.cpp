#include "index/diff_context.hpp"

#include <algorithm>
#include <future>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "embedding/manifest.hpp"
#include "git/interruption.hpp"
#include "git/repo.hpp"
#include "index/changed_lines.hpp"
#include "index/edge_removals.hpp"
#include "index/edge_targets_index.hpp"
#include "index/query_inputs.hpp"
#include "index/storage.hpp"
#include "index/test_paths.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::index {
namespace {

using LineRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// What the hunks of one file give: its changed lines and its diff text.
struct FileHunks {
    ChangedLines changed;
    std::string diff;
    std::optional<std::size_t> reported_at;  // the changed file that took `diff` over
};

char line_marker(git::DiffLineKind kind) noexcept {
    switch (kind) {
    case git::DiffLineKind::Add: return '+';
    case git::DiffLineKind::Remove: return '-';
    case git::DiffLineKind::Context: break;
    }
    return ' ';
}

// The hunks grouped by path, each group in hunk order, read into ranges and a
// diff text under one header naming the path on both sides.
std::unordered_map<std::string_view, FileHunks> hunks_by_path(const std::vector<git::DiffHunk>& hunks) {
    std::unordered_map<std::string_view, FileHunks> out;
    for (const git::DiffHunk& hunk : hunks) {
        auto [it, fresh] = out.try_emplace(hunk.path);
        FileHunks& file = it->second;
        if (fresh) {
            const std::string_view p = hunk.path;
            file.diff.append("diff --git a/").append(p).append(" b/").append(p).append("\n");
            file.diff.append("--- a/").append(p).append("\n+++ b/").append(p).append("\n");
        }
        add_hunk_changes(hunk, file.changed);
        file.diff.append(hunk.header).push_back('\n');
        for (const git::DiffLine& line : hunk.lines) {
            file.diff.push_back(line_marker(line.change_type));
            file.diff.append(line.content).push_back('\n');
        }
    }
    return out;
}

LineRanges ranges_of(const std::vector<LineRange>& lines) {
    LineRanges out;
    out.reserve(lines.size());
    for (const LineRange& r : lines) out.emplace_back(r.first, r.last);
    return out;
}

ContextChangeType context_change_type(git::ChangeType type) noexcept {
    switch (type) {
    case git::ChangeType::Added: return ContextChangeType::Added;
    case git::ChangeType::Deleted: return ContextChangeType::Deleted;
    default: return ContextChangeType::Modified;
    }
}

// The expander's tests, then the test files importing a changed file, then the
// test files named for a changed file; each path once.
std::vector<std::string> related_tests(const SymbolIndex& index, const DepGraph& graph, const DiffContext& context,
                                       const std::vector<ChangedFileReport>& changed) {
    std::vector<std::string> out;
    std::unordered_set<std::string> listed;
    const auto add = [&](const std::string& path) {
        if (listed.insert(path).second) out.push_back(path);
    };
    for (const ContextFile& test : context.related_tests) add(test.path);

    const EdgeTargetsIndex imported_by(graph.file_imported_by, index.files.size());
    const std::vector<IndexedTestFile> tests = indexed_test_files(index);
    std::vector<bool> is_test(index.files.size(), false);
    for (const IndexedTestFile& t : tests) is_test[t.id] = true;
    std::unordered_set<std::string_view> searched;
    for (const ChangedFileReport& report : changed) {
        const std::string& path = report.change.path;
        if (!searched.insert(path).second) continue;  // a repeated path finds nothing new
        const std::optional<std::uint32_t> id = file_id_by_path(index, path);
        if (id && *id < index.files.size()) {
            for (const std::uint32_t importer : imported_by.targets(*id)) {
                if (importer < index.files.size() && is_test[importer]) add(index.files[importer].path);
            }
        }
        const TestNamePatterns patterns(path);
        if (patterns.empty()) continue;
        for (const IndexedTestFile& t : tests) {
            if (patterns.matched_by(t.lowered_path)) add(index.files[t.id].path);
        }
    }
    return out;
}

// Each changed file with the lines its hunks change, found in the index as the
// expander finds it (by its path, else by its old path).
std::vector<RemovalSite> removal_sites(const SymbolIndex& index, const std::vector<ChangedFileReport>& changed,
                                       const std::vector<const ChangedLines*>& hunk_changes) {
    std::vector<RemovalSite> out(changed.size());
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const git::FileChange& change = changed[i].change;
        if (!hunk_changes[i]) continue;
        std::optional<std::uint32_t> id = file_id_by_path(index, change.path);
        if ((!id || *id >= index.files.size()) && change.old_path) id = file_id_by_path(index, *change.old_path);
        if (!id || *id >= index.files.size()) continue;
        const std::optional<std::string_view> old_path =
            change.old_path ? std::optional<std::string_view>(*change.old_path) : std::nullopt;
        out[i] = {change.path, old_path, symbols_of_file(index, *id), index.files[*id].language, hunk_changes[i]};
    }
    return out;
}

// The stored index and graph, or nothing when either cannot be loaded (the
// error is dropped: the diff is reported without context).
std::optional<LoadedIndex> stored_index_and_graph(const std::string& state_dir) {
    QueryLoad load = load_query_inputs(state_dir, DepGraphParts{});
    if (load.error) return std::nullopt;
    return std::move(load.inputs);
}

std::uint32_t diff_tokens(const std::vector<ChangedFileReport>& changed) {
    std::string joined;
    bool first = true;
    for (const ChangedFileReport& report : changed) {
        if (!report.diff) continue;
        if (!first) joined.push_back('\n');
        joined.append(*report.diff);
        first = false;
    }
    const tokenizer::Tokenizer exact_cached{true, true};
    return tokenizer::count_tokens_for_model(exact_cached, joined, model::TokenModel::Claude);
}

// True for a path git reports inside the state directory, whose files every
// build rewrites, or for the embedding manifest at the root, which every embed
// rewrites: they are the library's own, not the repository's changes.
bool library_file(std::string_view path) {
    return (path.size() > kStateDirName.size() && path.starts_with(kStateDirName) &&
            path[kStateDirName.size()] == '/') ||
           path == embedding::kDefaultManifestName;
}

}  // namespace

LineRanges changed_lines_without_hunks(const SymbolIndex& index, std::string_view path, git::ChangeType status) {
    const std::optional<std::uint32_t> id = file_id_by_path(index, path);
    if (!id || *id >= index.files.size()) return {{1, 10000}};
    const std::uint32_t whole = std::max<std::uint32_t>(index.files[*id].lines, 1);
    if (status == git::ChangeType::Deleted) return {};
    if (status == git::ChangeType::Added) return {{1, whole}};
    LineRanges spans;
    for (const IndexSymbol& symbol : symbols_of_file(index, *id))
        spans.emplace_back(symbol.span.start_line, symbol.span.end_line);
    if (spans.empty()) spans.emplace_back(1, whole);
    return spans;
}

git::GitResult<DiffContextReport> diff_context(std::string_view repo_path, const DiffContextOptions& options) {
    auto repo = git::open_git_repo(repo_path);
    if (!repo) return repo.error();
    const bool working_tree = options.from_ref.empty() && options.to_ref.empty();
    const std::string from = options.from_ref.empty() ? "HEAD" : options.from_ref;
    const std::string to = options.to_ref.empty() ? "HEAD" : options.to_ref;

    // The changed files, the hunks and the stored index do not depend on each
    // other: git's two diffs and the load run side by side, and their outcomes are
    // taken in the order the road reads them. The git commands share one reading
    // of the configuration, made while the index loads.
    const std::string state_dir = state_dir_of(repo_path);
    auto index_load = std::async(std::launch::async, [&] { return stored_index_and_graph(state_dir); });
    const git::GitRepo git_repo = repo.value().sharing_one_configuration_read(working_tree);
    auto hunks_run = git::start_alongside([&] {
        return working_tree ? git_repo.uncommitted_hunks() : git_repo.diff_hunks(from, to);
    });
    auto files = working_tree ? git_repo.status() : git_repo.diff_files(from, to);
    auto hunks = git::wait_for_result(hunks_run);
    auto loaded = index_load.get();
    if (!files) return files.error();

    std::unordered_map<std::string_view, FileHunks> by_path;
    if (hunks) by_path = hunks_by_path(hunks.value());
    DiffContextReport report;
    report.changed_files.reserve(files.value().size());
    std::vector<const ChangedLines*> hunk_changes;
    for (git::FileChange& change : files.value()) {
        if (working_tree && library_file(change.path)) continue;
        const auto found = by_path.find(change.path);
        FileHunks* h = found == by_path.end() ? nullptr : &found->second;
        hunk_changes.push_back(h && h->changed.has_new_side ? &h->changed : nullptr);
        std::optional<std::string> diff;
        if (h && h->reported_at) {
            diff = report.changed_files[*h->reported_at].diff;  // a path listed twice
        } else if (h) {
            diff = std::move(h->diff);
            h->reported_at = report.changed_files.size();
        }
        report.changed_files.push_back({std::move(change), std::move(diff)});
    }

    if (loaded) {
        const SymbolIndex& index = loaded->index();
        const DepGraph& graph = loaded->graph->graph();
        const std::vector<std::vector<std::optional<RemovalOwners>>> owners =
            owners_of_edge_removals(git_repo, working_tree ? std::vector<std::string>{"HEAD"}
                                                           : std::vector<std::string>{from, to},
                                    removal_sites(index, report.changed_files, hunk_changes));
        std::vector<ChangedFileInput> inputs;
        inputs.reserve(report.changed_files.size());
        for (std::size_t i = 0; i < report.changed_files.size(); ++i) {
            ChangedFileReport& changed = report.changed_files[i];
            inputs.push_back({changed.change.path,
                              hunk_changes[i] ? ranges_of(hunk_changes[i]->added)
                                              : changed_lines_without_hunks(index, changed.change.path,
                                                                            changed.change.status),
                              changed.change.old_path, std::move(changed.diff),
                              context_change_type(changed.change.status),
                              hunk_changes[i] ? hunk_changes[i]->removal_points : std::vector<std::uint32_t>{},
                              owners[i]});
        }
        DiffContext context =
            expand_diff_context(index, graph, inputs, expansion_level(options.depth), options.budget);
        for (std::size_t i = 0; i < inputs.size(); ++i) report.changed_files[i].diff = std::move(inputs[i].diff);
        report.related_tests = related_tests(index, graph, context, report.changed_files);
        release_in_background(std::move(*loaded));
        report.context_symbols = std::move(context.changed_symbols);
        report.context_symbols.insert(report.context_symbols.end(),
                                      std::make_move_iterator(context.context_symbols.begin()),
                                      std::make_move_iterator(context.context_symbols.end()));
    }
    if (options.include_diff) report.total_tokens = diff_tokens(report.changed_files);
    return report;
}

}  // namespace tarvelline::index
