#include "index/changed_symbols.hpp"

#include <future>
#include <unordered_map>

#include "git/interruption.hpp"
#include "git/repo.hpp"
#include "index/change_kind.hpp"
#include "index/changed_lines.hpp"
#include "index/hunk_overlaps.hpp"
#include "index/kind_filter.hpp"
#include "index/ordered_ids.hpp"
#include "index/query_inputs.hpp"
#include "index/symbol_result.hpp"

namespace tarvelline::index {
namespace {

std::string_view change_type_text(git::ChangeType type) noexcept {
    switch (type) {
    case git::ChangeType::Added: return "added";
    case git::ChangeType::Deleted: return "deleted";
    default: return "modified";
    }
}

// Collects each qualifying symbol once, in the order it first qualifies.
class ChangedSymbolList {
public:
    ChangedSymbolList(const SymbolIndex& index, const ChangedSymbolsOptions& options)
        : filter_(options.kinds, options.exclude_kinds), reported_(index.symbols.size()) {}

    // True while a symbol can still be reported: it passes the kind filter and
    // has not been reported yet.
    bool wanted(const IndexSymbol& symbol, std::uint32_t id) const {
        return !reported_.contains(id) && filter_.passes(change_kind_name(symbol.kind));
    }

    void add(const IndexSymbol& symbol, std::uint32_t id, const std::string& file, std::string_view change_type) {
        const std::string_view kind = change_kind_name(symbol.kind);
        if (!filter_.passes(kind) || !reported_.insert(id)) return;
        out_.push_back({symbol.id, symbol.name, std::string(kind), file, symbol.span.start_line, symbol.span.end_line,
                        symbol.signature, std::string(index_visibility_name(symbol.visibility)),
                        std::string(change_type)});
    }

    std::vector<ChangedSymbol> take() { return std::move(out_); }

private:
    const KindFilter filter_;
    OrderedIds reported_;
    std::vector<ChangedSymbol> out_;
};

// The touches of a file's changes in line order: a run of added lines meets
// the symbols holding any of them, a removal point those holding the lines on
// both sides of it. Runs and points are apart (a context line lies between any
// two), so their order is the order of their first lines.
std::vector<LineTouch> line_touches(const ChangedLines& changed) {
    std::vector<LineTouch> out;
    out.reserve(changed.added.size() + changed.removal_points.size());
    std::size_t a = 0, p = 0;
    while (a < changed.added.size() || p < changed.removal_points.size()) {
        if (p == changed.removal_points.size() ||
            (a < changed.added.size() && changed.added[a].first <= changed.removal_points[p])) {
            out.push_back({changed.added[a++], false});
        } else {
            const std::uint32_t point = changed.removal_points[p++];
            if (point != UINT32_MAX) out.push_back({{point, point + 1}, true});
        }
    }
    return out;
}

}  // namespace

std::string message_of(const ChangedSymbolsError& error) {
    if (const auto* git_error = std::get_if<git::GitError>(&error)) return git_error->message();
    return std::get<IndexStoreError>(error).message();
}

std::variant<std::vector<ChangedSymbol>, ChangedSymbolsError> changed_symbols(std::string_view repo_path,
                                                                              const ChangedSymbolsOptions& options) {
    auto repo = git::open_git_repo(repo_path);
    if (!repo) return ChangedSymbolsError(repo.error());
    const std::string from = options.from_ref.empty() ? "HEAD" : options.from_ref;
    const std::string to = options.to_ref.empty() ? "HEAD" : options.to_ref;
    // The index, the changed files and the hunks do not depend on each other:
    // they are had side by side and their outcomes taken in the road's order
    // (the index first, so a missing index is reported whatever git says). The
    // git commands share one reading of the configuration, made while the index loads.
    const std::string state_dir = state_dir_of(repo_path);
    auto index_load =
        std::async(std::launch::async, [&] { return load_query_inputs(state_dir, std::nullopt); });
    const git::GitRepo git_repo = repo.value().sharing_one_configuration_read();
    auto hunks_run = git::start_alongside([&] { return git_repo.diff_hunks(from, to); });
    auto files = git_repo.diff_files(from, to);
    auto hunks = git::wait_for_result(hunks_run);
    auto loaded = index_load.get();
    if (loaded.error) return ChangedSymbolsError(loaded.error->error);
    if (!files) return ChangedSymbolsError(files.error());
    const SymbolIndex& index = loaded.inputs->index();
    std::unordered_map<std::string_view, std::vector<const git::DiffHunk*>> hunks_by_path;
    if (hunks) {
        for (const git::DiffHunk& hunk : hunks.value()) hunks_by_path[hunk.path].push_back(&hunk);
    }

    ChangedSymbolList list(index, options);
    for (const git::FileChange& change : files.value()) {
        const std::optional<std::uint32_t> file_id = file_id_by_path(index, change.path);
        if (!file_id || *file_id >= index.files.size()) continue;
        const std::span<const IndexSymbol> symbols = symbols_of_file(index, *file_id);
        if (symbols.empty()) continue;
        const auto first_id = static_cast<std::uint32_t>(symbols.data() - index.symbols.data());
        const std::string_view type = change_type_text(change.status);
        if (change.status == git::ChangeType::Added || change.status == git::ChangeType::Deleted) {
            for (std::uint32_t i = 0; i < symbols.size(); ++i) list.add(symbols[i], first_id + i, change.path, type);
            continue;
        }
        const auto found = hunks_by_path.find(change.path);
        if (found == hunks_by_path.end()) continue;
        // The added lines and the points of pure removals of the file's hunks:
        // context lines change no symbol.
        ChangedLines changed;
        for (const git::DiffHunk* hunk : found->second) add_hunk_changes(*hunk, changed);
        const std::vector<LineTouch> touches = line_touches(changed);
        std::vector<LineRange> spans;
        spans.reserve(symbols.size());
        for (const IndexSymbol& s : symbols) spans.push_back({s.span.start_line, s.span.end_line});
        each_overlap_once(
            spans, touches, [&](std::uint32_t i) { return list.wanted(symbols[i], first_id + i); },
            [&](std::uint32_t i) { list.add(symbols[i], first_id + i, change.path, type); });
    }
    release_in_background(std::move(*loaded.inputs));
    return list.take();
}

}  // namespace tarvelline::index
