/*
 * Builds the overview and metadata elements of the XML output from a scanned repository, appending
 * each element with fixed indentation to a string the caller owns. write_xml_overview guesses a
 * project type from root manifest names and path substrings, picks the language with the most
 * files, then lists entry points and shallow configuration files, using the public path tests
 * defined below. write_xml_metadata writes the description, totals, per-language stats, the
 * directory tree in CDATA, dependencies and a tally of file extensions. Token figures come from
 * the model the caller passes, and files are always visited in repo.files order, so the output is
 * the same on every run.
 */
#include "output/xml_overview.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "output/text_out.hpp"
#include "output/xml_escape.hpp"

namespace tarvelline::output {
namespace {

// Each name matches as a suffix of the path or right after a "/", so "src/main.rs.bak" counts
// through its "/main.rs".
constexpr std::array<std::string_view, 27> kEntryPointFiles = {
    "main.rs",   "main.go",   "main.py",   "main.ts",   "main.js",   "main.c",      "main.cpp",
    "index.ts",  "index.js",  "index.tsx", "index.jsx", "index.py",  "app.py",      "app.ts",
    "app.js",    "app.tsx",   "app.jsx",   "app.go",    "server.py", "server.ts",   "server.js",
    "server.go", "mod.rs",    "lib.rs",    "__main__.py", "__init__.py", "cmd/main.go",
};

// These are tested as substrings of the file name, so "webpack.config" matches "webpack.config.js"
// and "docker-compose" matches "docker-compose.override.yml".
constexpr std::array<std::string_view, 22> kConfigFileNames = {
    "Cargo.toml",   "package.json",   "pyproject.toml", "go.mod",       "pom.xml",     "build.gradle",
    "Gemfile",      "requirements.txt", "setup.py",     "setup.cfg",    "tsconfig.json", "webpack.config",
    "vite.config",  "next.config",    "Makefile",       "CMakeLists.txt", "Dockerfile", "docker-compose",
    ".env.example", "config.yaml",    "config.yml",     "config.json",
};

// Counts entries written, not files examined: a skipped small __init__.py does not use up a slot.
constexpr std::size_t kMaxEntryPoints = 10;
// Package markers this small are boilerplate, not entry points.
constexpr std::uint32_t kMinInitTokens = 50;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void write_overview_entry_points(std::string& out, const scanner::Repository& repo, tokenizer::TokenModel model) {
    out.append("    <entry_points>\n");
    std::size_t written = 0;
    // Scan order decides which entry points appear: the first ten matches in repo.files win.
    for (const auto& file : repo.files) {
        if (written == kMaxEntryPoints) break;
        const std::string_view path = file.relative_path;
        if (!is_entry_point_file(path)) continue;
        const std::uint32_t tokens = file.token_count.get(model);
        // For example, a 30-token "pkg/__init__.py" is skipped, while one of 50 tokens or more is
        // listed.
        if (path.ends_with("__init__.py") && tokens < kMinInitTokens) continue;
        out.append("      <entry path=\"");
        append_escaped_xml_attribute(out, path);
        out.append("\" type=\"");
        out.append(entry_point_type(path));
        out.append("\" tokens=\"");
        append_decimal(out, tokens);
        out.append("\"/>\n");
        ++written;
    }
    out.append("    </entry_points>\n");
}

// Unlike entry points, these are not capped, and the element is written even when no file matches.
void write_overview_config_files(std::string& out, const scanner::Repository& repo, tokenizer::TokenModel model) {
    out.append("    <config_files>\n");
    for (const auto& file : repo.files) {
        if (!is_config_file(file.relative_path)) continue;
        out.append("      <config path=\"");
        append_escaped_xml_attribute(out, file.relative_path);
        out.append("\" tokens=\"");
        append_decimal(out, file.token_count.get(model));
        out.append("\"/>\n");
    }
    out.append("    </config_files>\n");
}

// The language with the most files; the last of several equal ones wins.
const scanner::LanguageStats& primary_language(const std::vector<scanner::LanguageStats>& languages) {
    // Precondition: languages must not be empty, because front() is read first. The callers check
    // this. With file counts 5, 8, 8, the ">=" picks the third entry.
    const scanner::LanguageStats* best = &languages.front();
    for (const auto& stats : languages) {
        if (stats.files >= best->files) best = &stats;
    }
    return *best;
}

void write_file_extensions(std::string& out, const scanner::Repository& repo) {
    // Distinct extensions in first-seen order, so equal counts come out the
    // same way on every run.
    std::vector<std::pair<std::string_view, std::uint64_t>> counts;
    std::unordered_map<std::string_view, std::size_t> slot;
    for (const auto& file : repo.files) {
        const auto ext = path_extension(file.relative_path);
        if (!ext) continue;
        // Maps each extension to its index in counts on first sight. For a.cpp, b.h, c.cpp the
        // result is [("cpp",2),("h",1)]. The views point into the file paths, so repo must outlive
        // counts.
        const auto [it, inserted] = slot.try_emplace(*ext, counts.size());
        if (inserted) counts.emplace_back(*ext, 0);
        ++counts[it->second].second;
    }
    // With no extensions at all, the whole element is left out rather than written empty.
    if (counts.empty()) return;
    // Sorts by count, largest first. Stable sorting keeps first-seen order among equal counts.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    out.append("    <file_extensions>\n");
    for (const auto& [ext, count] : counts) {
        out.append("      <extension name=\".");
        append_escaped_xml_attribute(out, ext);
        out.append("\" count=\"");
        append_decimal(out, count);
        out.append("\"/>\n");
    }
    out.append("    </file_extensions>\n");
}

}  // namespace

std::string_view detect_project_type(std::span<const scanner::RepoFile> files) {
    bool rust = false, node = false, python = false, go = false, web_api = false, frontend = false;
    bool rust_lib = false;
    for (const auto& file : files) {
        const std::string_view p = file.relative_path;
        // Manifests are compared with the whole relative path, so only root-level files count,
        // while the web and frontend hints below match as substrings anywhere.
        // "src/routesHelper.ts" sets web_api.
        rust = rust || p == "Cargo.toml";
        node = node || p == "package.json";
        python = python || p == "setup.py" || p == "pyproject.toml";
        go = go || p == "go.mod";
        web_api = web_api || contains(p, "routes") || contains(p, "api/");
        frontend = frontend || contains(p, "components/") || contains(p, "views/");
        rust_lib = rust_lib || p.ends_with("lib.rs");
    }
    // The order sets priority: Rust beats Node, which beats Python, which beats Go. A repo with
    // both Cargo.toml and package.json is reported as Rust. Any path ending in "lib.rs", such as
    // "src/lib.rs", makes it a library.
    if (rust && rust_lib) return "Rust Library";
    if (rust) return "Rust Application";
    if (node && frontend) return "Frontend Application (JavaScript/TypeScript)";
    if (node && web_api) return "Backend API (Node.js)";
    if (node) return "JavaScript/TypeScript Project";
    if (python && web_api) return "Python Web API";
    if (python) return "Python Package";
    if (go) return "Go Application";
    return "Software Project";
}

bool is_entry_point_file(std::string_view relative_path) {
    for (const std::string_view name : kEntryPointFiles) {
        if (relative_path.ends_with(name)) return true;
        // "/" + name anywhere in the path.
        for (std::size_t at = relative_path.find(name, 1); at != std::string_view::npos;
             at = relative_path.find(name, at + 1)) {
            if (relative_path[at - 1] == '/') return true;
        }
    }
    return false;
}

std::string_view entry_point_type(std::string_view relative_path) {
    // The first keyword found anywhere in the path, directories included, decides the type.
    // "app/server.py" gives "app", and "src/lib/mod.rs" gives "library", so "module" only results
    // when no earlier keyword appears.
    if (contains(relative_path, "main")) return "main";
    if (contains(relative_path, "index")) return "index";
    if (contains(relative_path, "app")) return "app";
    if (contains(relative_path, "server")) return "server";
    if (contains(relative_path, "lib")) return "library";
    if (contains(relative_path, "mod.rs")) return "module";
    return "entry";
}

bool is_config_file(std::string_view relative_path) {
    // More than one slash means two or more directories deep. "a/Cargo.toml" passes,
    // "a/b/Cargo.toml" does not.
    if (std::count(relative_path.begin(), relative_path.end(), '/') > 1) return false;
    const std::size_t slash = relative_path.rfind('/');
    const std::string_view file_name = slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
    return std::any_of(kConfigFileNames.begin(), kConfigFileNames.end(),
                       [&](std::string_view name) { return contains(file_name, name); });
}

std::optional<std::string_view> path_extension(std::string_view relative_path) {
    const std::size_t slash = relative_path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
    // Without this, ".." would yield an empty extension after its second dot.
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // A leading dot is treated as a hidden-file marker, so ".gitignore" has no extension.
    // "archive.tar.gz" gives "gz", and "file." gives an empty extension that is still present.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

void write_xml_overview(std::string& out, const scanner::Repository& repo, tokenizer::TokenModel model) {
    const auto& meta = repo.metadata;
    out.append("  <overview>\n");
    out.append("    <project_type>");
    append_escaped_xml(out, detect_project_type(repo.files));
    out.append("</project_type>\n");
    // This guard meets primary_language's precondition of a non-empty list.
    if (!meta.languages.empty()) {
        out.append("    <primary_language>");
        append_escaped_xml(out, primary_language(meta.languages).language);
        out.append("</primary_language>\n");
    }
    if (meta.framework) {
        out.append("    <framework>");
        append_escaped_xml(out, *meta.framework);
        out.append("</framework>\n");
    }
    write_overview_entry_points(out, repo, model);
    write_overview_config_files(out, repo, model);
    out.append("  </overview>\n");
}

void write_xml_metadata(tokenizer::TokenModel model, std::string& out, const scanner::Repository& repo) {
    const auto& meta = repo.metadata;
    out.append("  <metadata>\n");
    if (meta.description) {
        out.append("    <description>");
        append_escaped_xml(out, *meta.description);
        out.append("</description>\n");
    }
    out.append("    <stats>\n      <files>");
    append_decimal(out, meta.total_files);
    out.append("</files>\n      <lines>");
    append_decimal(out, meta.total_lines);
    // The attribute names the default model whatever the figure's model is.
    out.append("</lines>\n      <tokens model=\"claude\">");
    // The number follows the caller's model even though the attribute above always says claude.
    append_decimal(out, meta.total_tokens.get(model));
    out.append("</tokens>\n    </stats>\n");
    if (!meta.languages.empty()) {
        out.append("    <languages>\n");
        for (const auto& stats : meta.languages) {
            out.append("      <language name=\"");
            append_escaped_xml_attribute(out, stats.language);
            out.append("\" files=\"");
            append_decimal(out, stats.files);
            out.append("\" percentage=\"");
            append_one_decimal(out, stats.percentage);
            out.append("\"/>\n");
        }
        out.append("    </languages>\n");
    }
    if (meta.directory_structure) {
        out.append("    <directory_structure><![CDATA[\n");
        append_cdata_text(out, *meta.directory_structure);
        out.append("]]></directory_structure>\n");
    }
    if (!meta.external_dependencies.empty()) {
        out.append("    <dependencies count=\"");
        // The count is the number of entries as stored, duplicates included.
        append_decimal(out, meta.external_dependencies.size());
        out.append("\">\n");
        for (const auto& dependency : meta.external_dependencies) {
            out.append("      <dependency name=\"");
            append_escaped_xml_attribute(out, dependency);
            out.append("\"/>\n");
        }
        out.append("    </dependencies>\n");
    }
    write_file_extensions(out, repo);
    out.append("  </metadata>\n");
}

}  // namespace tarvelline::output
