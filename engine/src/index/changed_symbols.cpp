#include "index/changed_symbols.hpp"

#include <future>
#include <unordered_map>

#include "git/interruption.hpp"
#include "git/repo.hpp"
#include "index/change_kind.hpp"
#include "index/changed_lines.hpp"
#include "index/edge_removals.hpp"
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
struct LineTouches {
    std::vector<LineTouch> touches;
    std::vector<std::size_t> point;  // per touch, its removal point's position, or kAddedRun
};
constexpr std::size_t kAddedRun = SIZE_MAX;

LineTouches line_touches(const ChangedLines& changed) {
    LineTouches out;
    out.touches.reserve(changed.added.size() + changed.removal_points.size());
    out.point.reserve(out.touches.capacity());
    std::size_t a = 0, p = 0;
    while (a < changed.added.size() || p < changed.removal_points.size()) {
        if (p == changed.removal_points.size() ||
            (a < changed.added.size() && changed.added[a].first <= changed.removal_points[p])) {
            out.touches.push_back({changed.added[a++], false});
            out.point.push_back(kAddedRun);
        } else {
            const std::uint32_t point = changed.removal_points[p++];
            if (point == UINT32_MAX) continue;
            out.touches.push_back({{point, point + 1}, true});
            out.point.push_back(p - 1);
        }
    }
    return out;
}

// One changed file of the index and what its hunks change.
struct FileWork {
    const git::FileChange* change;
    std::uint32_t file_id;
    std::span<const IndexSymbol> symbols;
    std::uint32_t first_id;
    std::optional<ChangedLines> changed;  // absent for an added or deleted file
};

// Reports the symbols a modified file's changes touch, in the order of the
// touches. A removal whose owners the old side gave counts for those owners;
// any other touch for the symbols it meets.
void report_touched(const FileWork& file, const std::vector<std::optional<RemovalOwners>>& owners,
                    std::string_view type, ChangedSymbolList& list) {
    const LineTouches all = line_touches(*file.changed);
    const auto owners_of = [&](std::size_t t) -> const RemovalOwners* {
        const std::size_t p = all.point[t];
        return p != kAddedRun && p < owners.size() && owners[p] ? &*owners[p] : nullptr;
    };
    std::vector<LineTouch> plain;
    std::vector<std::size_t> plain_at;  // each plain touch's position among all
    for (std::size_t t = 0; t < all.touches.size(); ++t) {
        if (owners_of(t)) continue;
        plain.push_back(all.touches[t]);
        plain_at.push_back(t);
    }
    const auto add = [&](std::uint32_t i) {
        list.add(file.symbols[i], file.first_id + i, file.change->path, type);
    };
    std::size_t done = 0;  // touches before it are reported
    const auto report_owned_before = [&](std::size_t end) {
        for (; done < end; ++done) {
            if (const RemovalOwners* o = owners_of(done)) {
                for (const std::uint32_t i : o->holding) {
                    if (i < file.symbols.size()) add(i);
                }
            }
        }
    };
    std::vector<LineRange> spans;
    spans.reserve(file.symbols.size());
    for (const IndexSymbol& s : file.symbols) spans.push_back({s.span.start_line, s.span.end_line});
    each_overlap_once(
        spans, plain, [&](std::uint32_t i) { return list.wanted(file.symbols[i], file.first_id + i); },
        [&](std::size_t t, std::uint32_t i) {
            report_owned_before(plain_at[t]);
            add(i);
        });
    report_owned_before(all.touches.size());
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

    // The files' changes first, so that the old sides of all removals at a
    // symbol's edge are read in one git run.
    std::vector<FileWork> work;
    for (const git::FileChange& change : files.value()) {
        const std::optional<std::uint32_t> file_id = file_id_by_path(index, change.path);
        if (!file_id || *file_id >= index.files.size()) continue;
        const std::span<const IndexSymbol> symbols = symbols_of_file(index, *file_id);
        if (symbols.empty()) continue;
        const auto first_id = static_cast<std::uint32_t>(symbols.data() - index.symbols.data());
        if (change.status == git::ChangeType::Added || change.status == git::ChangeType::Deleted) {
            work.push_back({&change, *file_id, symbols, first_id, std::nullopt});
            continue;
        }
        const auto found = hunks_by_path.find(change.path);
        if (found == hunks_by_path.end()) continue;
        // The added lines and the points of pure removals of the file's hunks:
        // context lines change no symbol.
        ChangedLines changed;
        for (const git::DiffHunk* hunk : found->second) add_hunk_changes(*hunk, changed);
        work.push_back({&change, *file_id, symbols, first_id, std::move(changed)});
    }
    std::vector<RemovalSite> sites;
    sites.reserve(work.size());
    for (const FileWork& file : work) {
        const std::optional<std::string_view> old_path =
            file.change->old_path ? std::optional<std::string_view>(*file.change->old_path) : std::nullopt;
        sites.push_back({file.change->path, old_path, file.symbols, index.files[file.file_id].language,
                         file.changed ? &*file.changed : nullptr});
    }
    const std::string revisions[] = {from, to};
    const auto owners = owners_of_edge_removals(git_repo, revisions, sites);

    ChangedSymbolList list(index, options);
    for (std::size_t k = 0; k < work.size(); ++k) {
        const FileWork& file = work[k];
        const std::string_view type = change_type_text(file.change->status);
        if (!file.changed) {
            for (std::uint32_t i = 0; i < file.symbols.size(); ++i)
                list.add(file.symbols[i], file.first_id + i, file.change->path, type);
            continue;
        }
        report_touched(file, owners[k], type, list);
    }
    release_in_background(std::move(*loaded.inputs));
    return list.take();
}

}  // namespace tarvelline::index
