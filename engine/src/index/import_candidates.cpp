#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"

namespace tarvelline::index {
namespace {

bool is_relative(std::string_view source) { return source.starts_with("./") || source.starts_with("../"); }

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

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

std::vector<std::string> relative_candidates(std::string_view source, std::string_view importer_path) {
    const std::string_view dir = import_paths::folder_of(importer_path);
    const std::string_view rest = source.starts_with("./") ? source.substr(2) : source;
    std::string joined;
    if (dir.empty() || rest.starts_with('/')) {
        joined.assign(rest);
    } else {
        joined.assign(dir);
        joined += '/';
        joined.append(rest);
    }
    static constexpr std::string_view kSuffixes[] = {"",           ".ts",       ".js", ".tsx",        ".jsx",
                                                     "/index.ts", "/index.js", ".py", "/__init__.py"};
    std::vector<std::string> out;
    out.reserve(std::size(kSuffixes));
    for (const std::string_view suffix : kSuffixes) out.push_back(normalise(joined + std::string(suffix)));
    return out;
}

std::vector<std::string> named_candidates(std::string_view source) {
    const std::string s(source);
    const std::string r = replace_all(source, "::", "/");
    const std::string d = replace_all(source, ".", "/");
    return {
        s,
        r + ".rs",
        r + "/mod.rs",
        d + ".py",
        d + "/__init__.py",
        s + ".ts",
        s + ".js",
        s + "/index.ts",
        s + "/index.js",
        "src/" + r + ".rs",
        "src/" + d + ".py",
        "src/" + s + ".ts",
        "src/" + s + ".js",
    };
}

}  // namespace

std::vector<std::string> import_candidates(std::string_view source, std::string_view importer_path) {
    return is_relative(source) ? relative_candidates(source, importer_path) : named_candidates(source);
}

}  // namespace tarvelline::index
