/*
 * Lists the file paths an import source could name and hands each one to a visitor, which stops
 * the walk by returning true. A source starting "./" or "../" is joined to the importer's folder,
 * tried with script and Python suffixes, and normalised. Any other source is tried as written, and
 * also with "::" or "." made "/" for the Rust-style and Python-style forms, with and without a
 * "src/" prefix. import_candidates collects every candidate because its visitor never stops the
 * walk.
 */
#include <functional>

#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"

namespace tarvelline::index {
namespace {

bool is_relative(std::string_view source) { return source.starts_with("./") || source.starts_with("../"); }

// "" and "." components dropped, ".." removes the last kept one (if any).
std::string normalise(std::string_view path) {
    // Splits on '/'; e.g. "a/./b/../c" keeps a and b, drops b at "..", then keeps c, giving "a/c".
    // A ".." with nothing kept before it is dropped.
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    // The last part ends at the string's end; start then passes size and the loop ends.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (!part.empty() && part != ".") {
            kept.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '/';
        out.append(kept[i]);
    }
    return out;
}

bool visit_relative(std::string_view source, std::string_view importer_path,
                    const std::function<bool(std::string_view)>& visit) {
    const std::string_view dir = import_paths::folder_of(importer_path);
    // Only "./" is stripped here; a leading "../" stays, for normalise to apply against the
    // folder.
    const std::string_view rest = source.starts_with("./") ? source.substr(2) : source;
    std::string joined;
    // With no folder, or a rest starting with '/', the rest stands alone; normalise then drops the
    // empty leading part.
    if (dir.empty() || rest.starts_with('/')) {
        joined.assign(rest);
    } else {
        joined.assign(dir);
        joined += '/';
        joined.append(rest);
    }
    static constexpr std::string_view kSuffixes[] = {"",           ".ts",       ".js", ".tsx",        ".jsx",
                                                     "/index.ts", "/index.js", ".py", "/__init__.py"};
    // Each suffix goes on the same joined text, cut back to its bare length first; e.g. "src/util"
    // is tried as "src/util", "src/util.ts", "src/util.js" and so on.
    const std::size_t bare = joined.size();
    for (const std::string_view suffix : kSuffixes) {
        joined.resize(bare);
        joined.append(suffix);
        if (visit(normalise(joined))) return true;
    }
    return false;
}

// Copies text into out, replacing each non-overlapping `from`, scanning from the left. out is
// cleared first, so a reused buffer starts empty.
void replace_all_into(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
    out.clear();
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // Counts non-overlapping matches; e.g. ":::" holds one "::".
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Per thread, the texts named candidates are built in, kept from import to
// import so that trying a candidate allocates nothing once they have grown.
// They grow only to the longest candidate tried.
struct CandidateBuffers {
    std::string candidate;
    std::string modules;  // "::" made "/"
    std::string dotted;   // "." made "/"
};

bool visit_named(std::string_view s, std::size_t max_length, const std::function<bool(std::string_view)>& visit) {
    // thread_local, so threads do not share the buffers. The view passed to visit points into
    // `candidate` and is overwritten on the next try, so a visitor must copy it to keep it.
    thread_local CandidateBuffers buffers;
    enum Base { kAsWritten, kModules, kDotted };
    struct Form {
        std::string_view prefix;
        Base base;
        std::string_view suffix;
    };
    static constexpr Form kForms[] = {
        {"", kAsWritten, ""},         {"", kModules, ".rs"},         {"", kModules, "/mod.rs"},
        {"", kDotted, ".py"},         {"", kDotted, "/__init__.py"}, {"", kAsWritten, ".ts"},
        {"", kAsWritten, ".js"},      {"", kAsWritten, "/index.ts"}, {"", kAsWritten, "/index.js"},
        {"src/", kModules, ".rs"},    {"src/", kDotted, ".py"},      {"src/", kAsWritten, ".ts"},
        {"src/", kAsWritten, ".js"},
    };
    // The length of each base is known before it is built ("." gives "/", "::" gives "/"),
    // so a candidate longer than `max_length` is neither built nor tried.
    const std::size_t lengths[] = {s.size(), s.size() - count_of(s, "::"), s.size()};
    // The as-written base is s itself; the other two are built only when a form that fits first
    // needs them.
    bool built[] = {true, false, false};
    std::string& candidate = buffers.candidate;
    for (const Form& form : kForms) {
        // E.g. "a::b" with ".rs" needs 3 + 3 = 6 characters, so with max_length 5 that form is
        // skipped and the "/" base is not built.
        if (form.prefix.size() + lengths[form.base] + form.suffix.size() > max_length) continue;
        if (!built[form.base]) {
            if (form.base == kModules) replace_all_into(buffers.modules, s, "::", "/");
            else replace_all_into(buffers.dotted, s, ".", "/");
            built[form.base] = true;
        }
        const std::string_view base =
            form.base == kAsWritten ? s : form.base == kModules ? buffers.modules : buffers.dotted;
        candidate.assign(form.prefix).append(base).append(form.suffix);
        if (visit(candidate)) return true;
    }
    return false;
}

}  // namespace

bool visit_import_candidates(std::string_view source, std::string_view importer_path, std::size_t max_length,
                             const std::function<bool(std::string_view)>& visit) {
    // max_length filters only the named forms; relative candidates are all tried.
    return is_relative(source) ? visit_relative(source, importer_path, visit) : visit_named(source, max_length, visit);
}

std::vector<std::string> import_candidates(std::string_view source, std::string_view importer_path) {
    std::vector<std::string> out;
    // npos lets every named form through, and returning false keeps the walk going, so every
    // candidate is collected.
    visit_import_candidates(source, importer_path, std::string::npos, [&](std::string_view candidate) {
        out.emplace_back(candidate);
        return false;
    });
    return out;
}

}  // namespace tarvelline::index
