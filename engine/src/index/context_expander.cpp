/*
 * Turns changed files into a DiffContext: the index symbols their changed lines or removal points
 * touch, then, as far as the level asks, the files importing them, the symbols calling or
 * referencing the changed symbols, transitive importers, and finally the tests that import a
 * listed file or are named after a changed file. One Expansion holds the state for a single run.
 * Its OrderedIds sets of files, symbols, breaking symbols and tests de-duplicate across every
 * stage in insertion order. Each stage seeds from the sets the earlier stages filled, so the order
 * inside run matters. At the end it sorts files by relevance and cuts them to the token budget.
 */
#include "index/context_expander.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "index/change_kind.hpp"
#include "index/edge_targets_index.hpp"
#include "index/innermost_spans.hpp"
#include "index/ordered_ids.hpp"
#include "index/test_paths.hpp"
#include "text/unicode_case.hpp"

namespace tarvelline::index {
namespace {

// The file relevances set the order that rank() gives, so tests that import a listed file come
// before tests matched by name. For context symbols, they only label callers of a breaking symbol
// against other users.
constexpr float kTestImportsContext = 0.95f;
constexpr float kDependentOfBreaking = 0.9f;
constexpr float kCallsBreaking = 0.85f;
constexpr float kTestByName = 0.85f;
constexpr float kDependent = 0.8f;
constexpr float kReferences = 0.7f;
constexpr float kTransitiveDependent = 0.5f;

// The working state of one expansion.
class Expansion {
public:
    // Every id set is sized to the index's counts. The caller and referencer lookups are built
    // once from the graph and bounded by the symbol count.
    Expansion(const SymbolIndex& index, const DepGraph& graph, std::uint8_t level)
        : index_(index),
          graph_(graph),
          level_(level),
          file_ids_(index.files.size()),
          symbol_ids_(index.symbols.size()),
          breaking_(index.symbols.size()),
          called_by_(graph.symbol_called_by, index.symbols.size()),
          referenced_by_(graph.symbol_referenced_by, index.symbols.size()) {}

    // Changed files go first because they fill the file and symbol sets that every later stage
    // seeds from and excludes. Direct dependents run before transitive ones, so a direct importer
    // keeps 0.8 or 0.9 instead of 0.5: its later insert fails.
    DiffContext run(std::span<const ChangedFileInput> changes, std::uint64_t budget) {
        for (const ChangedFileInput& change : changes) add_changed_file(change);
        if (level_ >= 1) {
            const EdgeTargetsIndex imported_by(graph_.file_imported_by, index_.files.size());
            add_direct_dependents(imported_by);
            // The candidates come from symbol_ids_, which at this point holds only changed
            // symbols. With none, there is nothing to expand.
            if (!result_.changed_symbols.empty()) add_context_symbols();
            if (level_ >= 2) add_transitive_dependents(imported_by);
        }
        // Test stages run at every level, level 0 included. There, file_ids_ holds only the
        // changed files.
        add_tests_importing_context();
        add_tests_by_name();
        rank();
        cut_to_budget(budget);
        return std::move(result_);
    }

private:
    // A file id when `path` names a file of the index.
    std::optional<std::uint32_t> find_file(std::string_view path) const {
        const std::optional<std::uint32_t> id = file_id_by_path(index_, path);
        // An id outside the file table counts as not found, so later index_.files[*id] stays in
        // range.
        if (!id || *id >= index_.files.size()) return std::nullopt;
        return id;
    }

    // The path shown for a file: its new path when it was found under its old one.
    const std::string& shown_path(std::uint32_t file_id) const {
        // Only add_changed_file fills renamed_paths_, so only files found under their old path
        // show another name.
        const auto renamed = renamed_paths_.find(file_id);
        return renamed != renamed_paths_.end() ? renamed->second : index_.files[file_id].path;
    }

    ContextSymbol context_symbol(std::uint32_t symbol_id, std::string file, std::string reason,
                                 float relevance) const {
        const IndexSymbol& symbol = index_.symbols[symbol_id];
        // Changed symbols pass relevance 0. Only context symbols carry a ranking value.
        return {symbol.name, change_kind_name(symbol.kind), std::move(file), symbol.span.start_line,
                std::move(reason), symbol.signature, relevance};
    }

    ContextFile context_file(std::uint32_t file_id, float relevance) const {
        const IndexFile& file = index_.files[file_id];
        return {file.path, relevance, file.tokens};
    }

    // The innermost-symbol walk of a file, built on its first use and shared by
    // every input that resolves to it: a stretch walked once can only give
    // symbols that are already listed.
    InnermostSpans& innermost_of(std::uint32_t file_id, std::span<const IndexSymbol> symbols) {
        // operator[] creates an empty slot on the first lookup. Caching by file id lets two inputs
        // that resolve to the same file share seen stretches.
        auto& slot = innermost_[file_id];
        if (!slot) {
            std::vector<LineRange> spans;
            spans.reserve(symbols.size());
            for (const IndexSymbol& s : symbols) spans.push_back({s.span.start_line, s.span.end_line});
            slot = std::make_unique<InnermostSpans>(spans);
        }
        return *slot;
    }

    void add_changed_file(const ChangedFileInput& change) {
        // For example, if b.cpp was renamed from a.cpp and the index still holds a.cpp, the file
        // is found by its old path but shown as b.cpp.
        std::optional<std::uint32_t> file_id = find_file(change.path);
        if (!file_id && change.old_path) {
            file_id = find_file(*change.old_path);
            if (file_id) renamed_paths_.insert_or_assign(*file_id, change.path);
        }
        if (!file_id) return;
        // The file is recorded before the early return. Even with no symbols or no lines, it still
        // seeds dependents and tests, and its tokens count against the budget.
        file_ids_.insert(*file_id);
        changed_files_.push_back({change.path, index_.files[*file_id].tokens});

        const std::span<const IndexSymbol> symbols = symbols_of_file(index_, *file_id);
        if (symbols.empty() || (change.changed_lines.empty() && change.removal_points.empty())) return;
        // The offset of the span's start inside index_.symbols turns a position within the file's
        // symbols into a global symbol id.
        const std::uint32_t first_symbol = static_cast<std::uint32_t>(symbols.data() - index_.symbols.data());
        std::optional<DiffTextClass> text_class;
        // Only modified files with diff text are classified from their text. Added and deleted
        // files are classified by change type alone.
        if (change.diff && change.change_type == ContextChangeType::Modified)
            text_class = classify_diff_text(*change.diff);
        InnermostSpans& innermost = innermost_of(*file_id, symbols);
        const auto add = [&](std::uint32_t position) {
            add_changed_symbol(first_symbol + position, *file_id, change.change_type, text_class);
        };
        if (change.removal_points.empty()) {
            for (const auto& [first, last] : change.changed_lines) innermost.walk_unseen(first, last, add);
            return;
        }
        // Ranges and removal points in line order: a point p sits after line p
        // and before line p + 1.
        std::vector<LineRange> spans;
        spans.reserve(symbols.size());
        for (const IndexSymbol& s : symbols) spans.push_back({s.span.start_line, s.span.end_line});
        // For each removal point, this gives the position of the innermost symbol span holding
        // both neighbouring lines, or kNoSpan.
        const std::vector<std::uint32_t> enclosing = innermost_enclosing(spans, change.removal_points);
        const auto add_removal = [&](std::size_t p) {
            // Owners reported from the old side replace the enclosing symbol, and positions past
            // the file's symbols are skipped. With removal_owners empty, every point falls back to
            // enclosing.
            if (p < change.removal_owners.size() && change.removal_owners[p]) {
                for (const std::uint32_t position : change.removal_owners[p]->innermost) {
                    if (position < symbols.size()) add(position);
                }
            } else if (enclosing[p] != kNoSpan) {
                add(enclosing[p]);
            }
        };
        // Removal points are merged with the ranges in line order. For example, with ranges 10–12
        // and 30–31 and points 5, 20 and 40, the order is point 5, range 10–12, point 20, range
        // 30–31, then point 40 in the final loop.
        std::size_t p = 0;
        for (const auto& [first, last] : change.changed_lines) {
            for (; p < enclosing.size() && change.removal_points[p] < first; ++p) add_removal(p);
            innermost.walk_unseen(first, last, add);
        }
        for (; p < enclosing.size(); ++p) add_removal(p);
    }

    void add_changed_symbol(std::uint32_t id, std::uint32_t file_id, ContextChangeType type,
                            std::optional<DiffTextClass> text_class) {
        // A symbol already listed keeps the reason from its first qualifying change.
        if (!symbol_ids_.insert(id)) return;
        const IndexSymbol& symbol = index_.symbols[id];
        const ChangeClassification c = classify_change(type, text_class, is_type_kind(symbol.kind));
        const std::size_t users = called_by_.targets(id).size() + referenced_by_.targets(id).size();
        // Six or more users mark a symbol as breaking for the caller search (4 callers + 2
        // referencers = 6). Only a breaking classification raises the dependents' relevance.
        if (is_breaking(c) || users >= 6) breaking_.insert(id);
        if (is_breaking(c)) breaking_change_found_ = true;
        const std::string n = std::to_string(users);
        std::string reason;
        switch (c) {
        case ChangeClassification::SignatureChange: reason = "signature changed (" + n + " callers)"; break;
        case ChangeClassification::TypeDefinitionChange: reason = "type definition changed (" + n + " usages)"; break;
        case ChangeClassification::Deletion: reason = "deleted (" + n + " callers will break)"; break;
        default: reason = "directly modified"; break;
        }
        result_.changed_symbols.push_back(context_symbol(id, shown_path(file_id), std::move(reason), 0.0f));
    }

    void add_direct_dependents(const EdgeTargetsIndex& imported_by) {
        std::vector<std::uint32_t> candidates;
        // All importers are gathered before any insert, so files added here are not themselves
        // expanded.
        for (const std::uint32_t id : file_ids_.in_order()) {
            const auto targets = imported_by.targets(id);
            candidates.insert(candidates.end(), targets.begin(), targets.end());
        }
        // The relevance is chosen once: 0.9 for every direct dependent when any changed symbol had
        // a breaking change.
        const float relevance = breaking_change_found_ ? kDependentOfBreaking : kDependent;
        for (const std::uint32_t target : candidates) {
            // Skips out-of-range ids and files already listed, whether changed or found earlier.
            if (target >= index_.files.size() || !file_ids_.insert(target)) continue;
            result_.dependent_files.push_back(context_file(target, relevance));
        }
    }

    void add_context_symbols() {
        std::vector<std::uint32_t> candidates;
        for (const std::uint32_t id : symbol_ids_.in_order()) {
            const auto referencing = referenced_by_.targets(id);
            const auto calling = called_by_.targets(id);
            candidates.insert(candidates.end(), referencing.begin(), referencing.end());
            candidates.insert(candidates.end(), calling.begin(), calling.end());
        }
        // The symbols that call a breaking changed symbol.
        std::vector<bool> calls_breaking(index_.symbols.size(), false);
        for (const std::uint32_t b : breaking_.in_order()) {
            for (const std::uint32_t caller : called_by_.targets(b)) {
                if (caller < calls_breaking.size()) calls_breaking[caller] = true;
            }
        }
        // Ranked as they are found: callers of a breaking symbol (0.85) before the
        // other users (0.7), each group in the order of discovery.
        std::vector<ContextSymbol> referencing;
        for (const std::uint32_t t : candidates) {
            // Changed symbols and already-added users are skipped. A symbol whose file is out of
            // range is skipped without being marked, so it can never be listed.
            if (t >= index_.symbols.size() || symbol_ids_.contains(t)) continue;
            const std::uint32_t file_id = index_.symbols[t].file_id;
            if (file_id >= index_.files.size()) continue;
            symbol_ids_.insert(t);
            if (calls_breaking[t]) {
                result_.context_symbols.push_back(
                    context_symbol(t, shown_path(file_id), "calls changed symbol (may break)", kCallsBreaking));
            } else {
                referencing.push_back(context_symbol(t, shown_path(file_id), "references changed symbol", kReferences));
            }
        }
        result_.context_symbols.insert(result_.context_symbols.end(), std::make_move_iterator(referencing.begin()),
                                       std::make_move_iterator(referencing.end()));
    }

    // Breadth-first over importers from every file found so far, without a depth limit.
    void add_transitive_dependents(const EdgeTargetsIndex& imported_by) {
        // The walk starts with every listed file already visited (changed files and direct
        // dependents), so it never returns them again.
        OrderedIds visited(index_.files.size());
        for (const std::uint32_t id : file_ids_.in_order()) visited.insert(id);
        std::vector<std::uint32_t> found;
        std::deque<std::uint32_t> queue;
        const auto visit_importers = [&](std::uint32_t id) {
            for (const std::uint32_t target : imported_by.targets(id)) {
                if (!visited.insert(target)) continue;
                found.push_back(target);
                queue.push_back(target);
            }
        };
        const std::vector<std::uint32_t> seeds(file_ids_.in_order().begin(), file_ids_.in_order().end());
        for (const std::uint32_t id : seeds) visit_importers(id);
        while (!queue.empty()) {
            const std::uint32_t id = queue.front();
            queue.pop_front();
            visit_importers(id);
        }
        // Files are added in breadth-first order, and all of them get 0.5 whatever their distance.
        for (const std::uint32_t id : found) {
            if (id >= index_.files.size() || !file_ids_.insert(id)) continue;
            result_.dependent_files.push_back(context_file(id, kTransitiveDependent));
        }
    }

    const std::vector<IndexedTestFile>& test_files() {
        // Built lazily once and shared by both test stages.
        if (!test_files_) test_files_ = indexed_test_files(index_);
        return *test_files_;
    }

    void add_tests_importing_context() {
        const EdgeTargetsIndex imports(graph_.file_imports, index_.files.size());
        for (const auto& [id, lowered] : test_files()) {
            // One import of any listed file is enough, hence the break. test_ids_ keeps a test
            // from being listed twice.
            for (const std::uint32_t target : imports.targets(id)) {
                if (!file_ids_.contains(target)) continue;
                if (test_ids_.insert(id)) result_.related_tests.push_back(context_file(id, kTestImportsContext));
                break;
            }
        }
    }

    void add_tests_by_name() {
        std::unordered_set<std::string_view> searched;
        for (const auto& [path, tokens] : changed_files_) {
            if (!searched.insert(path).second) continue;  // a repeat can find nothing new
            const TestNamePatterns patterns(path);
            if (patterns.empty()) continue;
            for (const auto& [id, lowered] : test_files()) {
                // Name patterns come from the changed path and are matched against lower-cased
                // test paths. A test already listed by import keeps its 0.95.
                if (!patterns.matched_by(lowered)) continue;
                if (test_ids_.insert(id)) result_.related_tests.push_back(context_file(id, kTestByName));
            }
        }
    }

    // Context symbols are ranked as they are added.
    void rank() {
        // The sort is stable, so entries with equal relevance stay in discovery order.
        const auto by_relevance = [](const auto& a, const auto& b) { return a.relevance > b.relevance; };
        std::stable_sort(result_.dependent_files.begin(), result_.dependent_files.end(), by_relevance);
        std::stable_sort(result_.related_tests.begin(), result_.related_tests.end(), by_relevance);
    }

    // Keeps each file that still fits after those kept before it. The running
    // total adds 32-bit counts in 64 bits, so it cannot wrap and let a file in.
    void cut_to_budget(std::uint64_t budget) {
        std::uint64_t total = 0;
        // The changed files' tokens are counted first: they use up budget but are never cut. For
        // example, with budget 1000, changed files of 600 tokens and dependents of 300, 200 and
        // 50, the 300 is kept (900), the 200 is dropped (1100 > 1000) and the 50 is kept (950).
        // Tests then continue from 950.
        for (const auto& [path, tokens] : changed_files_) total += tokens;
        const auto keep_fitting = [&](std::vector<ContextFile>& files) {
            std::erase_if(files, [&](const ContextFile& f) {
                if (total + f.tokens > budget) return true;
                total += f.tokens;
                return false;
            });
        };
        // Dependents are cut before tests, so they have first claim on the budget.
        keep_fitting(result_.dependent_files);
        keep_fitting(result_.related_tests);
    }

    const SymbolIndex& index_;
    const DepGraph& graph_;
    const std::uint8_t level_;
    OrderedIds file_ids_;
    OrderedIds symbol_ids_;
    OrderedIds breaking_;
    EdgeTargetsIndex called_by_;
    EdgeTargetsIndex referenced_by_;
    // The in-class initializer can read index_ because index_ is declared, and therefore bound,
    // before this member.
    OrderedIds test_ids_{index_.files.size()};
    bool breaking_change_found_ = false;
    std::unordered_map<std::uint32_t, std::string> renamed_paths_;
    // These views point into the input paths, which must outlive the call to run.
    std::vector<std::pair<std::string_view, std::uint32_t>> changed_files_;  // path and tokens, in input order
    std::unordered_map<std::uint32_t, std::unique_ptr<InnermostSpans>> innermost_;
    std::optional<std::vector<IndexedTestFile>> test_files_;
    DiffContext result_;
};

}  // namespace

std::vector<IndexedTestFile> indexed_test_files(const SymbolIndex& index) {
    std::vector<IndexedTestFile> out;
    for (std::uint32_t id = 0; id < index.files.size(); ++id) {
        // Each path is lowered once here, so test matching compares lower-cased text.
        std::string lowered = text::to_lower_full(index.files[id].path);
        if (is_lowered_test_path(lowered)) out.push_back({id, std::move(lowered)});
    }
    return out;
}

std::uint8_t expansion_level(std::uint32_t depth) noexcept {
    if (depth == 1) return 0;
    if (depth == 2) return 1;
    return 2;
}

DiffContext expand_diff_context(const SymbolIndex& index, const DepGraph& graph,
                                std::span<const ChangedFileInput> changes, std::uint8_t level, std::uint64_t budget) {
    // The Expansion is a temporary. run moves its result out, so the object must not be run twice.
    return Expansion(index, graph, level).run(changes, budget);
}

}  // namespace tarvelline::index
