/*
 * Turns a walk of a repository root into model records without reading any file content, then
 * computes the repository's totals. scan_repository resolves the root and walks it with the
 * caller's hidden-file and ignore choices and a binary-name filter. It keeps the files within the
 * size limit and fills one record per kept file in parallel through fill_record, which takes the
 * language from the path and estimates tokens from the size. compute_metadata sums lines and token
 * counts over the records and groups them by language; its one-argument form gets each file's
 * lines from file_line_count, the other takes them from the caller.
 */
#include "scanner/parallel.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "parser/header_language.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/content_scan.hpp"
#include "scanner/file_kinds.hpp"
#include "scanner/walker.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"

namespace tarvelline::scanner {
namespace {

constexpr std::uint32_t kMaxU32 = 4294967295u;

ScanError invalid_path(std::string cause) { return ScanError{"Invalid repository path", {std::move(cause)}}; }

// Formats the system text followed by the number, for example "No such file or directory (os error
// 2)" for ENOENT.
std::string os_error_text(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// Clamps a 64-bit total to the model's 32-bit fields: 5000000000 becomes 4294967295 instead of
// wrapping.
std::uint32_t saturate(std::uint64_t v) { return v > kMaxU32 ? kMaxU32 : static_cast<std::uint32_t>(v); }

// The language name of a walked file: the one its path gives, except that a
// ".h" header whose first bytes hold C++ is "cpp" (the only file whose head
// the walk reads).
std::optional<std::string_view> language_name_of(const WalkedFile& walked, std::string_view name) {
    // Only a "c" result can change, so every other language, and a path with no known language, is
    // returned at once.
    const auto language = language_name_for_path(name);
    if (language != "c") return language;
    const auto extension = file_extension(name);
    // The head is read only for a C file with a header extension; a head that cannot be read
    // leaves the answer "c".
    if (!extension || !parser::is_h_extension(*extension)) return language;
    const auto head = read_file_head(walked.path, walked.relative(), parser::kHeaderSampleBytes);
    if (head && parser::header_holds_cpp(*head)) return std::string_view("cpp");
    return language;
}

// Fills the record of a walked file that the size limit and the binary
// extensions keep.
void fill_record(WalkedFile& walked, model::RepoFile& out) {
    const std::string_view name = file_name_of(walked.path);
    // A path with bytes that are not UTF-8 still yields printable text, with U+FFFD in their
    // place.
    out.relative_path = text::utf8_lossy(walked.relative());
    if (const auto language = language_name_of(walked, name)) out.language.emplace(*language);
    out.size_bytes = walked.size;
    out.token_count = estimate_tokens_from_size(walked.size);
    // The path is moved out last, because language_name_of above still opens the file through
    // walked.path.
    out.path = std::filesystem::path(std::move(walked.path));
}

}  // namespace

// Trailing slashes are dropped but a lone "/" is kept, so "/home/u/proj/" gives "proj", while "/"
// leaves an empty last component and gives "repository".
std::string repository_name(std::string_view canonical_root) {
    while (canonical_root.size() > 1 && canonical_root.back() == '/') canonical_root.remove_suffix(1);
    const std::size_t slash = canonical_root.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? canonical_root : canonical_root.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || !text::is_valid_utf8(last)) return "repository";
    return std::string(last);
}

std::uint64_t count_lines(std::string_view text) {
    if (text.empty()) return 0;
    std::uint64_t lines = 0;
    // memchr finds each newline in turn, and the loop's ++p steps past it so that the next search
    // starts after it.
    for (const char* p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
        ++lines;
    }
    // For "a\nb" the loop counts one newline and this adds the unfinished "b", giving 2; "a\n"
    // gives 1.
    if (text.back() != '\n') ++lines;
    return lines;
}

std::uint64_t file_line_count(const model::RepoFile& file) {
    // Without content the count is only an estimate from the size: a 400-byte file counts as 10
    // lines.
    return file.content ? count_lines(*file.content) : file.size_bytes / 40;
}

model::RepoMetadata compute_metadata(const std::vector<model::RepoFile>& files) {
    std::vector<std::uint64_t> lines(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) lines[i] = file_line_count(files[i]);
    return compute_metadata(files, lines);
}

model::RepoMetadata compute_metadata(const std::vector<model::RepoFile>& files,
                                     const std::vector<std::uint64_t>& lines) {
    model::RepoMetadata meta;
    meta.total_files = saturate(files.size());
    // Token sums are kept in 64 bits so that many files cannot wrap them before saturate clamps
    // each one into its 32-bit field.
    std::uint64_t sums[10] = {};
    std::unordered_map<std::string_view, std::size_t> language_index;
    std::vector<model::LanguageStats>& languages = meta.languages;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const model::RepoFile& f = files[i];
        meta.total_lines += lines[i];
        const model::TokenCounts& t = f.token_count;
        const std::uint32_t fields[10] = {t.o200k, t.cl100k, t.claude, t.gemini, t.llama,
                                          t.mistral, t.deepseek, t.qwen, t.cohere, t.grok};
        for (int k = 0; k < 10; ++k) sums[k] += fields[k];
        if (!f.language) continue;
        // Languages are grouped in order of first appearance, which fixes the
        // order of equal counts after the stable sort below.
        auto [it, inserted] = language_index.try_emplace(*f.language, languages.size());
        if (inserted) languages.push_back(model::LanguageStats{*f.language, 0, 0, 0.0f});
        // The reference is taken after any push_back, since growing the vector may move its
        // elements; the map stores indices for the same reason.
        model::LanguageStats& stats = languages[it->second];
        ++stats.files;
        stats.lines += lines[i];
    }
    model::TokenCounts& total = meta.total_tokens;
    total.o200k = saturate(sums[0]);
    total.cl100k = saturate(sums[1]);
    total.claude = saturate(sums[2]);
    total.gemini = saturate(sums[3]);
    total.llama = saturate(sums[4]);
    total.mistral = saturate(sums[5]);
    total.deepseek = saturate(sums[6]);
    total.qwen = saturate(sums[7]);
    total.cohere = saturate(sums[8]);
    total.grok = saturate(sums[9]);
    for (model::LanguageStats& s : languages) {
        // This guards the division; a language with 3 of 4 files gets 75.
        if (meta.total_files == 0) continue;
        const float share = static_cast<float>(s.files) / static_cast<float>(meta.total_files);
        s.percentage = share * 100.0f;
    }
    std::stable_sort(languages.begin(), languages.end(),
                     [](const model::LanguageStats& a, const model::LanguageStats& b) { return a.files > b.files; });
    return meta;
}

ScanResult<model::Repository> scan_repository(std::string_view root, const ScanOptions& options) {
    // The content-reading mode walks through here again with read_contents off.
    if (options.read_contents) return scan_repository_with_contents(root, options);
    // A NUL byte would cut the C string short and resolve a different path, so it is refused
    // first; an empty path is reported with the ENOENT text.
    const std::string root_text(root);
    if (root_text.find('\0') != std::string::npos) return invalid_path("path contains a NUL byte");
    if (root_text.empty()) return invalid_path(os_error_text(ENOENT));
    char resolved[PATH_MAX];
    // realpath follows every link, giving the canonical root from which the walk and the
    // repository name are built.
    if (!::realpath(root_text.c_str(), resolved)) return invalid_path(os_error_text(errno));

    model::Repository repo;
    repo.path = std::filesystem::path(resolved);
    repo.name = repository_name(resolved);

    WalkOptions walk;
    walk.include_hidden = options.include_hidden;
    walk.respect_gitignore = options.respect_gitignore;
    // Binary files are known by name: they cost no status query. (A root that
    // is itself a file is not filtered by the walker, hence the test below.)
    walk.keep_file_name = [](std::string_view name) { return !has_binary_extension(name); };
    WalkResult walked = walk_files(resolved, walk);
    // A root that cannot be listed would look like an empty repository; a
    // subdirectory that cannot be listed is passed over.
    if (walked.root_error) return ScanError{"Cannot list repository root: " + text::utf8_lossy(walked.root_error->message), {}};

    std::vector<WalkedFile>& found = walked.files;
    std::vector<std::size_t> kept;
    kept.reserve(found.size());
    // A file is kept when it is within the size limit; the binary-extension test here concerns
    // only a root that is itself a file, whose relative path is empty.
    for (std::size_t i = 0; i < found.size(); ++i) {
        const WalkedFile& f = found[i];
        if (f.size <= options.max_file_size && !(f.relative().empty() && has_binary_extension(file_name_of(f.path)))) {
            kept.push_back(i);
        }
    }
    // Records are sized up front and each index k is written by exactly one task, so the parallel
    // fill needs no locking; chunks hold at least 512 indices.
    repo.files.resize(kept.size());
    system::parallel_for(tbb::blocked_range<std::size_t>(0, kept.size(), 512),
                         [&](const tbb::blocked_range<std::size_t>& r) {
                             for (std::size_t k = r.begin(); k != r.end(); ++k) {
                                 fill_record(found[kept[k]], repo.files[k]);
                             }
                         });
    // With no content read, the line totals are size-based estimates.
    repo.metadata = compute_metadata(repo.files);
    return repo;
}

}  // namespace tarvelline::scanner
