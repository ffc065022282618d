/*
 * Provides the entry points the Python layer calls. scan_summary walks a path, drops
 * default-ignored and excluded files, recounts tokens and lines from the files' text and returns
 * the totals. load_repository walks a path, then reads every file's text and symbols. Both walk
 * with the options from road_scan_options, whose read_contents off keeps scan_repository on its
 * metadata-only walk.
 */
#include "scanner/scan.hpp"

#include <sys/stat.h>

#include "default_ignores/default_ignores.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/parallel.hpp"
#include "scanner/symbol_pass.hpp"
#include "text/utf8.hpp"

namespace tarvelline::scanner {

ScanOptions road_scan_options(bool include_hidden, bool respect_gitignore, std::uint64_t max_file_size) {
    ScanOptions o;
    o.max_file_size = max_file_size;
    o.batch_size = 5000;
    o.include_hidden = include_hidden;
    o.respect_gitignore = respect_gitignore;
    o.read_contents = false;
    o.skip_symbols = true;
    o.use_mmap = true;
    o.accurate_tokens = true;
    o.use_pipeline = true;
    return o;
}

ScanResult<ScanSummary> scan_summary(std::string_view path, bool include_hidden, bool respect_gitignore,
                                     std::span<const std::string> exclude) {
    const std::string path_text(path);
    struct stat st {};
    // Checking with stat first gives a missing path this message instead of the walk's "Invalid
    // repository path".
    if (path_text.find('\0') != std::string::npos || ::stat(path_text.c_str(), &st) != 0) {
        return ScanError{"Path does not exist: " + path_text, {}};
    }
    ScanResult<model::Repository> scanned = scan_repository(path, road_scan_options(include_hidden, respect_gitignore));
    if (!scanned) return scanned.error();
    model::Repository& repo = scanned.value();
    default_ignores::apply_default_ignores(repo);
    default_ignores::filter_excluded_files(repo.files, exclude);
    // The recount replaces the walk's size estimates, and its line counts feed the totals instead
    // of size_bytes / 40.
    const std::vector<std::uint64_t> lines = count_file_tokens(repo.files);
    model::RepoMetadata totals = compute_metadata(repo.files, lines);

    ScanSummary out;
    out.name = std::move(repo.name);
    out.path = text::utf8_lossy(repo.path.native());
    out.total_files = totals.total_files;
    out.total_lines = totals.total_lines;
    out.total_tokens = totals.total_tokens;
    out.languages = std::move(totals.languages);
    // These three fields are passed on as compute_metadata left them.
    out.branch = std::move(totals.branch);
    out.commit = std::move(totals.commit);
    out.framework = std::move(totals.framework);
    return out;
}

ScanResult<model::Repository> load_repository(std::string_view path, bool include_hidden, bool respect_gitignore) {
    ScanResult<model::Repository> scanned = scan_repository(path, road_scan_options(include_hidden, respect_gitignore));
    if (scanned) extract_symbols_parallel(scanned.value().files);
    return scanned;
}

}  // namespace tarvelline::scanner
