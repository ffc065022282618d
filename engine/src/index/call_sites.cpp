#include "index/call_sites.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <unordered_set>

#include "compression/comment_dialect.hpp"
#include "compression/comment_lines.hpp"
#include "index/call_column.hpp"
#include "index/renamed_calls.hpp"
#include "index/rust_block_owners.hpp"
#include "index/symbols_named.hpp"
#include "index/symbol_result.hpp"
#include "system/worker_pool.hpp"
#include "text/line_excerpt.hpp"

namespace tarvelline::index {
namespace {

struct SiteKey {
    std::uint32_t caller;
    std::uint32_t callee;
    std::uint32_t line;
    friend bool operator==(const SiteKey&, const SiteKey&) = default;
};

struct SiteKeyHash {
    std::size_t operator()(const SiteKey& k) const noexcept {
        std::uint64_t h = (std::uint64_t{k.caller} << 32) ^ k.callee;
        h ^= std::uint64_t{k.line} * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
    }
};

struct CallLine {
    std::uint32_t line;
    std::optional<std::uint32_t> column;
    bool in_code = false;         // the call is written in code, not in a string or comment
    std::size_t name_bytes = 0;   // the length of the name the call writes
};

// The names a call may write right before a callee's name to say that it means
// this one: the type, class or module around it (for a Rust function without a
// parent symbol, `block_owner`: its impl block's type, its trait or its inline
// module, rust_block_owners.hpp), or, outside any, the module
// its file makes (the file's stem; its directory for a Go file and for a file
// that stands for its directory: mod.rs, lib.rs, main.rs, __init__.py, index.js).
std::vector<std::string_view> callee_qualifiers(const SymbolIndex& index, const IndexSymbol& callee,
                                                std::string_view block_owner) {
    if (callee.parent && *callee.parent < index.symbols.size()) return {index.symbols[*callee.parent].name};
    if (!block_owner.empty()) return {block_owner};
    if (callee.file_id >= index.files.size()) return {};
    const IndexFile& file = index.files[callee.file_id];
    const std::string_view path = file.path;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string_view stem = name.substr(0, name.find('.'));
    static constexpr std::string_view kDirectoryFiles[] = {"mod", "lib", "main", "__init__", "index"};
    const bool directory = file.language == IndexLanguage::Go ||
                           std::find(std::begin(kDirectoryFiles), std::end(kDirectoryFiles), stem) !=
                               std::end(kDirectoryFiles);
    if (!directory) return stem.empty() ? std::vector<std::string_view>{} : std::vector<std::string_view>{stem};
    if (slash == std::string_view::npos) return {};
    const std::string_view dir = path.substr(0, slash);
    const std::size_t up = dir.rfind('/');
    return {up == std::string_view::npos ? dir : dir.substr(up + 1)};
}

// Where the code of `line` opens a body: its first "{" outside parentheses
// (not in an annotation's `@A({"x"})` or a default `T x = T{}`), or npos.
// `depth` carries the parentheses still open from line to line.
std::size_t body_opener(std::string_view line, const std::function<bool(std::size_t)>& in_code,
                        std::size_t& depth) {
    constexpr std::string_view kMarks = "(){";
    for (std::size_t p = line.find_first_of(kMarks); p != std::string_view::npos;
         p = line.find_first_of(kMarks, p + 1)) {
        if (!in_code(p)) continue;
        if (line[p] == '(') {
            ++depth;
        } else if (line[p] == ')') {
            if (depth > 0) --depth;
        } else if (depth == 0) {
            return p;
        }
    }
    return std::string_view::npos;
}

// The line of the caller's span (clamped to the file) where `name` is called,
// as the call is written: strings and comments are passed over (in the
// languages whose strings and comments are known), and the first call written
// after one of the callee's `qualifiers` wins over the first other one (a bare
// call, or one after another qualifier such as Vec::new). When the name is
// called only inside strings or comments, the first of those (a string's
// interpolation, such as Python's f"{f(x)}", holds code that the comment
// reading takes for text). The name is not called where the signature of a
// function of that name declares it, the caller's own or one nested in the
// caller (`namesake_starts`: the first lines of such functions, in order). The caller's first line, without
// column, when no line calls the name. A span that runs backwards holds no
// line.
CallLine find_call_line(const IndexSymbol& caller, const std::vector<std::string_view>* lines, std::string_view name,
                        std::span<const std::string_view> qualifiers,
                        std::optional<compression::CommentDialect> dialect,
                        std::span<const std::uint32_t> namesake_starts) {
    if (lines) {
        const std::uint64_t first = std::max<std::uint64_t>(caller.span.start_line, 1);
        const std::uint64_t last = std::min<std::uint64_t>(caller.span.end_line, lines->size());
        std::optional<compression::CodeBytes> code;
        if (dialect && first <= last) code.emplace(*dialect);
        std::optional<CallLine> other;
        std::optional<CallLine> in_text;  // in a string or comment: only when nothing else calls
        // A function of the callee's name, the caller itself or one nested in
        // it, writes that name in its own declarator (`Foo::f(` in
        // `int Foo::f() { return Base::f(); }`), which is not a call: looked
        // for (find_declarator_column) from the line where that function
        // starts until its body opens.
        auto next_start = std::lower_bound(namesake_starts.begin(), namesake_starts.end(), first);
        bool seeking_declarator = false;
        std::size_t signature_depth = 0;  // parentheses open in the signature read so far
        for (std::uint64_t n = first; n <= last; ++n) {
            const std::string_view line = (*lines)[n - 1];
            const std::string_view next_line = n < last ? (*lines)[n] : std::string_view{};
            const std::vector<bool>* mask = code ? &code->next(line) : nullptr;
            const auto in_code = [&](std::size_t p) { return !mask || (p < mask->size() && (*mask)[p]); };
            if (next_start != namesake_starts.end() && *next_start == n) {
                seeking_declarator = true;
                signature_depth = 0;
                while (next_start != namesake_starts.end() && *next_start == n) ++next_start;
            }
            std::optional<std::uint32_t> declarator;  // its column, when on this line
            if (seeking_declarator) {
                const std::size_t body = body_opener(line, in_code, signature_depth);
                const DeclaratorSearch search = find_declarator_column(
                    line, name, [&](std::size_t p) { return p < body && in_code(p); }, next_line);
                declarator = search.column;
                seeking_declarator = !search.decided && body == std::string_view::npos;
            }
            const auto not_declarator = [&](std::size_t p) { return !declarator || *declarator != p; };
            if (!qualifiers.empty()) {
                const auto qualified = find_call_column(line, name, [&](std::size_t p) {
                    if (!in_code(p) || !not_declarator(p)) return false;
                    for (const std::string_view q : qualifiers) {
                        if (written_after_qualifier(line, p, q)) return true;
                    }
                    return false;
                }, next_line);
                if (qualified) return {static_cast<std::uint32_t>(n), qualified, true, name.size()};
            }
            if (other) continue;
            const auto in_code_call = [&](std::size_t p) { return in_code(p) && not_declarator(p); };
            if (const auto column = find_call_column(line, name, in_code_call, next_line)) {
                other = CallLine{static_cast<std::uint32_t>(n), column, true, name.size()};
                if (qualifiers.empty()) return *other;
            } else if (!in_text && mask) {
                if (const auto anywhere = find_call_column(line, name, not_declarator, next_line)) {
                    in_text = CallLine{static_cast<std::uint32_t>(n), anywhere, false, name.size()};
                }
            }
        }
        if (other) return *other;
        if (in_text) return *in_text;
    }
    return {caller.span.start_line, std::nullopt};
}

// The first line of the caller's span (clamped to the file) that makes one of
// `calls` in code as it is written (a bare call bare, a call on an object
// after that object), with the leftmost of them on that line; nothing when no
// line does.
std::optional<CallLine> find_renamed_call_line(const IndexSymbol& caller, const std::vector<std::string_view>& lines,
                                               std::span<const RenamedCall* const> calls,
                                               std::optional<compression::CommentDialect> dialect) {
    const std::uint64_t first = std::max<std::uint64_t>(caller.span.start_line, 1);
    const std::uint64_t last = std::min<std::uint64_t>(caller.span.end_line, lines.size());
    if (calls.empty() || first > last) return std::nullopt;
    std::optional<compression::CodeBytes> code;
    if (dialect) code.emplace(*dialect);
    for (std::uint64_t n = first; n <= last; ++n) {
        const std::string_view line = lines[n - 1];
        const std::string_view next_line = n < last ? lines[n] : std::string_view{};
        const std::vector<bool>* mask = code ? &code->next(line) : nullptr;
        const auto in_code = [&](std::size_t p) { return !mask || (p < mask->size() && (*mask)[p]); };
        std::optional<CallLine> leftmost;
        for (const RenamedCall* call : calls) {
            const auto column = find_call_column(line, call->name, [&](std::size_t p) {
                if (!in_code(p)) return false;
                return call->receiver.empty() ? written_bare(line, p) : written_after_qualifier(line, p, call->receiver);
            }, next_line);
            if (column && (!leftmost || *column < *leftmost->column)) {
                leftmost = CallLine{static_cast<std::uint32_t>(n), column, true, call->name.size()};
            }
        }
        if (leftmost) return leftmost;
    }
    return std::nullopt;
}

// The callers' renamed calls of `name` (renamed_calls.hpp), one file at a
// time, each file worked out once.
class RenamedCallsByFile {
public:
    RenamedCallsByFile(const SymbolIndex& index, std::string_view name, SourceLineCache& sources)
        : index_(index), name_(name), sources_(sources) {}

    // Those that `caller` may make: bound in its file, in a function around
    // it or nested in it.
    std::vector<const RenamedCall*> of(const IndexSymbol& caller) {
        std::vector<const RenamedCall*> out;
        if (caller.file_id >= index_.files.size()) return out;
        auto [at, added] = by_file_.try_emplace(caller.file_id);
        if (added) at->second = renamed_calls(index_, index_.files[caller.file_id], name_, sources_);
        for (const RenamedCall& call : at->second) {
            if (call.scope != kNoFunction && call.scope < index_.symbols.size()) {
                const IndexSymbol& body = index_.symbols[call.scope];
                if (!holds(body, caller) && !holds(caller, body)) continue;
            }
            out.push_back(&call);
        }
        return out;
    }

private:
    const SymbolIndex& index_;
    std::string_view name_;
    SourceLineCache& sources_;
    std::map<std::uint32_t, std::vector<RenamedCall>> by_file_;
};

// For each callee, the owner of the Rust block around it (rust_block_owners)
// when it is a Rust function without a parent symbol; else empty. Each file is
// read and scanned once, for all its callees.
std::vector<std::string> rust_owners_of(const SymbolIndex& index, const std::vector<const IndexSymbol*>& callees,
                                        SourceLineCache& sources) {
    std::vector<std::string> out(callees.size());
    std::map<std::uint32_t, std::vector<std::size_t>> by_file;
    for (std::size_t k = 0; k < callees.size(); ++k) {
        const IndexSymbol& callee = *callees[k];
        if (callee.parent || callee.file_id >= index.files.size()) continue;
        if (index.files[callee.file_id].language != IndexLanguage::Rust) continue;
        by_file[callee.file_id].push_back(k);
    }
    std::vector<std::string_view> paths;
    for (const auto& [file, _] : by_file) paths.push_back(index.files[file].path);
    sources.prefetch(paths);
    for (const auto& [file, members] : by_file) {
        const std::vector<std::string_view>* lines = sources.lines(index.files[file].path);
        if (!lines) continue;
        std::vector<std::uint32_t> starts;
        for (const std::size_t k : members) starts.push_back(callees[k]->span.start_line);
        std::vector<std::string> owners = rust_block_owners(*lines, starts);
        for (std::size_t m = 0; m < members.size(); ++m) out[members[m]] = std::move(owners[m]);
    }
    return out;
}

void append_number(std::string& out, std::uint64_t number) {
    const std::string digits = std::to_string(number);
    if (digits.size() < 4) out.append(4 - digits.size(), ' ');
    out += digits;
}

}  // namespace

std::optional<CallExcerpt> numbered_excerpt(const std::vector<std::string_view>& lines, std::uint64_t line,
                                            std::uint64_t before, std::uint64_t after, std::size_t focus_begin,
                                            std::size_t focus_end) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t count = lines.size();
    const std::uint64_t at = line == 0 ? 0 : line - 1;
    const std::uint64_t start = at > before ? at - before : 0;
    const std::uint64_t reach = after >= kMax - at ? kMax : at + after + 1;  // saturating
    const std::uint64_t end = std::min(count, reach);
    if (start >= count) return std::nullopt;
    CallExcerpt excerpt;
    excerpt.start_line = start + 1;
    excerpt.end_line = end;
    for (std::uint64_t i = start; i < end; ++i) {
        if (i > start) excerpt.text += '\n';
        excerpt.text += i == at ? '>' : ' ';
        append_number(excerpt.text, i + 1);
        excerpt.text += " | ";
        const std::string_view text = lines[i];
        const text::LineExcerpt kept = i < at   ? text::line_excerpt(text, text.size(), text.size())
                                       : i > at ? text::line_excerpt(text, 0, 0)
                                                : text::line_excerpt(text, focus_begin, focus_end);
        kept.append_to(excerpt.text);
    }
    return excerpt;
}

std::vector<CallSite> query_call_sites(const SymbolIndex& index, const EdgeTargetsIndex& called_by,
                                       std::string_view name, std::uint64_t lines_before, std::uint64_t lines_after,
                                       SourceLineCache& sources, const SymbolNameTable* names) {
    // Every (callee, caller) pair in walk order. A call line and excerpt depend
    // on the caller and on the qualifiers that the callee may be called by (the
    // name is the same for every callee), so each distinct caller and
    // qualifier list is worked out once, on the worker pool, after the caller's
    // file has been read there.
    struct Caller {
        std::uint32_t symbol;
        std::vector<std::string_view> qualifiers;
        const std::vector<std::string_view>* lines = nullptr;
        CallLine call{};
        std::shared_ptr<const CallExcerpt> excerpt;
    };
    struct Pair {
        const IndexSymbol* callee;
        std::uint32_t caller;  // position in `callers`
    };
    const std::size_t count = index.symbols.size();
    std::vector<Pair> pairs;
    std::vector<Caller> callers;
    std::map<std::pair<std::uint32_t, std::vector<std::string_view>>, std::uint32_t> caller_slot;
    std::vector<std::string_view> files;
    std::vector<bool> listed(index.files.size(), false);
    const std::vector<const IndexSymbol*> callees = symbols_named(index, name, names);
    const std::vector<std::string> owners = rust_owners_of(index, callees, sources);
    // The first lines of the functions named `name` in each file, in order.
    std::map<std::uint32_t, std::vector<std::uint32_t>> namesake_starts;
    for (const IndexSymbol* callee : callees) namesake_starts[callee->file_id].push_back(callee->span.start_line);
    for (auto& [_, starts] : namesake_starts) std::sort(starts.begin(), starts.end());
    for (std::size_t k = 0; k < callees.size(); ++k) {
        const IndexSymbol* callee = callees[k];
        std::vector<std::string_view> qualifiers = callee_qualifiers(index, *callee, owners[k]);
        for (const std::uint32_t c : called_by.targets(callee->id)) {
            if (c >= count) continue;
            const auto [slot, added] =
                caller_slot.try_emplace({c, qualifiers}, static_cast<std::uint32_t>(callers.size()));
            if (added) callers.push_back({c, qualifiers, nullptr, {}, nullptr});
            pairs.push_back({callee, slot->second});
            const std::uint32_t file_id = index.symbols[c].file_id;
            if (file_id < listed.size() && !listed[file_id]) {
                listed[file_id] = true;
                files.push_back(index.files[file_id].path);
            }
        }
    }
    sources.prefetch(files);
    std::vector<const std::vector<std::string_view>*> lines_of_file(index.files.size(), nullptr);
    for (std::size_t f = 0; f < index.files.size(); ++f) {
        if (listed[f]) lines_of_file[f] = sources.lines(index.files[f].path);
    }
    const std::vector<std::string_view>* unknown_file_lines = sources.lines(kUnknownFile);

    system::parallel_for(std::size_t{0}, callers.size(), [&](std::size_t i) {
        Caller& caller = callers[i];
        const IndexSymbol& symbol = index.symbols[caller.symbol];
        const bool known_file = symbol.file_id < lines_of_file.size();
        caller.lines = known_file ? lines_of_file[symbol.file_id] : unknown_file_lines;
        const std::optional<compression::CommentDialect> dialect =
            known_file ? compression::comment_dialect(index_language_name(index.files[symbol.file_id].language),
                                                      index.files[symbol.file_id].path)
                       : std::nullopt;
        const auto starts = namesake_starts.find(symbol.file_id);
        caller.call = find_call_line(symbol, caller.lines, name, caller.qualifiers, dialect,
                                     starts == namesake_starts.end() ? std::span<const std::uint32_t>{}
                                                                     : std::span<const std::uint32_t>(starts->second));
    });

    // A caller whose code never writes the name may call the callee under
    // another: an import alias or an object's property. Its file is read
    // again for those, here on this thread, which owns the line cache.
    RenamedCallsByFile renamed(index, name, sources);
    for (Caller& caller : callers) {
        if (caller.call.in_code || !caller.lines) continue;
        const IndexSymbol& symbol = index.symbols[caller.symbol];
        const std::vector<const RenamedCall*> calls = renamed.of(symbol);
        if (calls.empty()) continue;
        const IndexFile& file = index.files[symbol.file_id];
        const auto dialect = compression::comment_dialect(index_language_name(file.language), file.path);
        if (auto found = find_renamed_call_line(symbol, *caller.lines, calls, dialect)) caller.call = *found;
    }

    system::parallel_for(std::size_t{0}, callers.size(), [&](std::size_t i) {
        Caller& caller = callers[i];
        if (!caller.lines) return;
        const std::size_t column = caller.call.column.value_or(0);
        const std::size_t name_end = caller.call.column ? column + caller.call.name_bytes : column;
        if (auto excerpt = numbered_excerpt(*caller.lines, caller.call.line, lines_before, lines_after, column, name_end)) {
            caller.excerpt = std::make_shared<const CallExcerpt>(std::move(*excerpt));
        }
    });

    // A site already listed is not repeated: decided in walk order.
    std::vector<const Pair*> kept;
    std::unordered_set<SiteKey, SiteKeyHash> seen;
    for (const Pair& pair : pairs) {
        const Caller& caller = callers[pair.caller];
        if (seen.insert({caller.symbol, pair.callee->id, caller.call.line}).second) kept.push_back(&pair);
    }

    std::vector<CallSite> out(kept.size());
    system::parallel_for(std::size_t{0}, kept.size(), [&](std::size_t i) {
        const Pair& pair = *kept[i];
        const Caller& caller = callers[pair.caller];
        const IndexSymbol& symbol = index.symbols[caller.symbol];
        CallSite& site = out[i];
        site.caller = symbol.name;
        site.callee = pair.callee->name;
        site.file = file_path_of(index.files, symbol.file_id);
        site.line = caller.call.line;
        site.column = caller.call.column;
        site.caller_id = symbol.id;
        site.callee_id = pair.callee->id;
        site.context = caller.excerpt;
    });
    return out;
}

}  // namespace tarvelline::index
