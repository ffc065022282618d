/*
 * Decides which repository files to drop, by two means. The first is the built-in glob tables of
 * dependency, build, media and test paths, compiled once into a shared GlobSet. The second is
 * caller-given lists, which are either globs compiled on each call or plain substrings. The
 * filtering functions share one in-place pass, retain, which records a keep flag per file, in
 * parallel for long lists, then compacts the kept files to the front in their original order.
 */
#include "default_ignores/default_ignores.hpp"

#include <algorithm>

#include "glob/glob.hpp"
#include "glob/glob_set.hpp"
#include "system/fork_guard.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::default_ignores {

// The 118 in the type must agree with the header's extern declaration; compiled_tables compiles
// this table first, then kTestIgnores, into one set.
const std::array<std::string_view, 118> kDefaultIgnores = {
    "node_modules/**", "vendor/**", ".venv/**", "venv/**", "__pycache__/**", ".cache/**", ".npm/**",
    ".yarn/**", ".pnpm/**", "bower_components/**", "jspm_packages/**", "dist/**", "build/**", "out/**",
    "target/**", "_build/**", ".next/**", ".nuxt/**", ".output/**", ".svelte-kit/**", ".vercel/**",
    ".netlify/**", "*.min.js", "*.min.css", "*.bundle.js", "*.chunk.js", "*.min.map", "*.generated.*",
    "*.pb.go", "*_generated.go", "*.g.dart", "generated/**", "*.gen.ts", "*.gen.js", "__generated__/**",
    "package-lock.json", "yarn.lock", "pnpm-lock.yaml", "Cargo.lock", "poetry.lock", "Gemfile.lock",
    "composer.lock", "Pipfile.lock", "bun.lockb", "flake.lock", "*.svg", "*.png", "*.jpg", "*.jpeg", "*.gif",
    "*.ico", "*.webp", "*.avif", "*.bmp", "*.tiff", "*.psd", "*.ai", "*.sketch", "*.fig", "*.woff", "*.woff2",
    "*.ttf", "*.eot", "*.otf", "*.mp3", "*.mp4", "*.wav", "*.ogg", "*.webm", "*.mov", "*.avi", "*.mkv",
    "*.flv", "*.pdf", ".idea/**", ".vscode/**", "*.swp", "*.swo", "*~", ".DS_Store", "Thumbs.db", "*.iml",
    "coverage/**", ".nyc_output/**", "htmlcov/**", ".coverage", "lcov.info", "*.lcov", "*.log", "logs/**",
    "npm-debug.log*", "yarn-debug.log*", "yarn-error.log*", "tmp/**", "temp/**", ".tmp/**", ".temp/**",
    "*.db", "*.sqlite", "*.sqlite3", "*.csv", "*.parquet", "*.arrow", "*.feather", "__snapshots__/**",
    "*.snap", "*.d.ts.map", "*.wasm", "*.pyc", "*.pyo", "*.pyd", ".git/**", ".hg/**", ".svn/**", ".env",
    ".env.*", "*.bak", "*.backup",
};

const std::array<std::string_view, 25> kTestIgnores = {
    "**/test/**", "**/tests/**", "**/__tests__/**", "**/spec/**", "**/specs/**", "**/*_test.*",
    "**/*.test.*", "**/*.spec.*", "**/*.fixture.*", "**/*_fixture.*", "**/test_*.*", "**/conftest.py",
    "**/fixtures/**", "**/mocks/**", "**/__mocks__/**", "**/__fixtures__/**", "**/testdata/**",
    "**/test-data/**", "**/*_test/**", "**/*.stories.*", "**/*.story.*", "**/e2e/**", "**/integration/**",
    "**/cypress/**", "**/playwright/**",
};

namespace {

// Below this many files the filters run on the calling thread.
constexpr std::size_t kParallelThreshold = 2048;

// Each pattern is compiled anew on every call, so a list of k patterns costs k compilations per
// path; an empty list gives false, and the walk stops at the first match.
template <class Text>
bool matches_any(std::string_view path, std::span<const Text> patterns) {
    // A "**/" pattern also matches every suffix of the path after a '/', but
    // with "**" matching whole leading components that adds nothing beyond
    // the match against the whole path.
    for (const Text& p : patterns) {
        const auto glob = glob::Glob::compile(p);
        if (glob && glob->matches(path)) return true;
    }
    return false;
}

// Built lazily through system::ProcessValue and handed back by reference on every call; a table
// entry that fails to compile is left out of the set and so matches nothing.
const glob::GlobSet& compiled_tables() {
    static system::ProcessValue<glob::GlobSet> globs;
    return globs.get([] {
        glob::GlobSet out;
        for (std::string_view p : kDefaultIgnores) {
            if (auto g = glob::Glob::compile(p)) out.add(std::move(*g));
        }
        for (std::string_view p : kTestIgnores) {
            if (auto g = glob::Glob::compile(p)) out.add(std::move(*g));
        }
        return out;
    });
}

// Keeps, in order, the files for which `keep` holds; decides in parallel for
// long lists.
template <class Keep>
void retain(std::vector<model::RepoFile>& files, Keep keep) {
    // Bytes rather than std::vector<bool>: workers write neighbouring indices at once, and packed
    // bits would share a word between them.
    std::vector<unsigned char> flags(files.size());
    auto decide = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) flags[i] = keep(files[i].relative_path);
    };
    // For example 1000 files are decided inline, while 5000 are split into ranges of at least 256
    // files, so keep must be callable from several threads at once.
    if (files.size() < kParallelThreshold) {
        decide(0, files.size());
    } else {
        system::parallel_for(tbb::blocked_range<std::size_t>(0, files.size(), 256),
                             [&](const tbb::blocked_range<std::size_t>& r) { decide(r.begin(), r.end()); });
    }
    // Stable compaction, with n never passing i: flags 1,0,1 keep file 0 in place, move file 2 to
    // slot 1 and shrink the vector to 2.
    std::size_t n = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!flags[i]) continue;
        if (n != i) files[n] = std::move(files[i]);
        ++n;
    }
    files.resize(n);
}

}  // namespace

bool matches_ignore_patterns(std::string_view path, std::span<const std::string> patterns) {
    return matches_any(path, patterns);
}

bool matches_ignore_patterns(std::string_view path, std::span<const std::string_view> patterns) {
    return matches_any(path, patterns);
}

bool is_default_ignored(std::string_view relative_path) {
    return compiled_tables().matches_any(relative_path);
}

void apply_default_ignores(model::Repository& repo) {
    retain(repo.files, [](const std::string& path) { return !is_default_ignored(path); });
}

// A plain find, so the pattern "test" also excludes "src/latest.rs", and an empty pattern is found
// at offset 0 of any path.
bool is_not_excluded(std::span<const std::string> patterns, std::string_view relative_path) {
    return std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
        return relative_path.find(p) != std::string_view::npos;
    });
}

void filter_excluded_files(std::vector<model::RepoFile>& files, std::span<const std::string> patterns) {
    if (patterns.empty()) return;
    retain(files, [&](const std::string& path) { return is_not_excluded(patterns, path); });
}

}  // namespace tarvelline::default_ignores
