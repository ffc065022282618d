#include <functional>

#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"

namespace tarvelline::index {
namespace {

bool is_relative(std::string_view source) { return source.starts_with("./") || source.starts_with("../"); }

// "" and "." components dropped, ".." removes the last kept one (if any).
std::string normalise(std::string_view path) {
    std::vector<std::string_view> kept;
    std::size_t start = 0;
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

// Per thread, the texts candidates are built in, kept from import to import
// so that trying a candidate allocates nothing once they have grown.
struct CandidateBuffers {
    std::string joined;
    std::string with_suffix;
    std::string candidate;
    std::string modules;  // "::" made "/"
    std::string dotted;   // "." made "/"
};

CandidateBuffers& candidate_buffers() {
    thread_local CandidateBuffers buffers;
    return buffers;
}

bool visit_relative(std::string_view source, std::string_view importer_path, CandidateBuffers& buffers,
                    const std::function<bool(std::string_view)>& visit) {
    const std::string_view dir = import_paths::folder_of(importer_path);
    const std::string_view rest = source.starts_with("./") ? source.substr(2) : source;
    std::string& joined = buffers.joined;
    if (dir.empty() || rest.starts_with('/')) {
        joined.assign(rest);
    } else {
        joined.assign(dir);
        joined += '/';
        joined.append(rest);
    }
    static constexpr std::string_view kSuffixes[] = {"",           ".ts",       ".js", ".tsx",        ".jsx",
                                                     "/index.ts", "/index.js", ".py", "/__init__.py"};
    for (const std::string_view suffix : kSuffixes) {
        buffers.with_suffix.assign(joined).append(suffix);
        buffers.candidate = normalise(buffers.with_suffix);
        if (visit(buffers.candidate)) return true;
    }
    return false;
}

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

bool visit_named(std::string_view s, CandidateBuffers& buffers, const std::function<bool(std::string_view)>& visit) {
    replace_all_into(buffers.modules, s, "::", "/");
    replace_all_into(buffers.dotted, s, ".", "/");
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
    const std::string_view bases[] = {s, buffers.modules, buffers.dotted};
    std::string& candidate = buffers.candidate;
    for (const Form& form : kForms) {
        candidate.assign(form.prefix).append(bases[form.base]).append(form.suffix);
        if (visit(candidate)) return true;
    }
    return false;
}

}  // namespace

bool visit_import_candidates(std::string_view source, std::string_view importer_path,
                             const std::function<bool(std::string_view)>& visit) {
    CandidateBuffers& buffers = candidate_buffers();
    return is_relative(source) ? visit_relative(source, importer_path, buffers, visit)
                               : visit_named(source, buffers, visit);
}

std::vector<std::string> import_candidates(std::string_view source, std::string_view importer_path) {
    std::vector<std::string> out;
    visit_import_candidates(source, importer_path, [&](std::string_view candidate) {
        out.emplace_back(candidate);
        return false;
    });
    return out;
}

}  // namespace tarvelline::index
