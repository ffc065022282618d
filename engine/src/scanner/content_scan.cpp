/*
 * Turns walked files into RepoFile records that carry their text. read_file_content picks a route
 * from the walk-time size: large files are read with pread after a sample is judged, and others go
 * through read_text_file with a NUL check. record_for attaches token counts.
 * build_records_with_contents builds the records either in ordered batches on the pool or through
 * run_content_pipeline, which gives each worker its own parser. scan_repository_with_contents
 * walks, rebuilds the walked records here and recomputes metadata.
 */
#include "scanner/content_scan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "parser/extraction.hpp"
#include "parser/header_language.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/content_pipeline.hpp"
#include "scanner/file_kinds.hpp"
#include "scanner/parallel.hpp"
#include "scanner/walked_file.hpp"
#include "system/unique_fd.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::scanner {
namespace {

using system::UniqueFd;

// Reads up to `want` bytes at `offset`; stops early only at end of file.
bool read_at(int fd, char* out, std::size_t want, std::uint64_t offset, std::size_t& got) {
    // `got` carries over between calls, so each pread resumes at offset + got. EINTR retries the
    // same read. Any other error returns false, with `got` holding what was read. A zero return is
    // end of file and ends with true, leaving got < want.
    got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, out + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// With count_controls, a sample is also binary when more than a tenth of its bytes are controls
// other than tab, LF and CR. For 100 bytes, 11 controls give 110 > 100 and reject, while 10 give
// 100 > 100 and pass. An empty sample is never binary.
bool looks_binary(std::string_view sample, bool count_controls) {
    if (std::memchr(sample.data(), 0, sample.size()) != nullptr) return true;
    if (!count_controls) return false;
    std::size_t controls = 0;
    for (unsigned char c : sample) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ++controls;
    }
    return controls * 10 > sample.size();
}

// The large-file path. The file is read rather than memory-mapped: a mapping
// of a file that another process truncates faults on access (SIGBUS), which
// no per-call guard can catch. Its length is taken from the open file, as a
// mapping would, and the sample is judged before anything else is read.
std::optional<std::string> read_large_file(const std::filesystem::path& path, std::string_view relative_path) {
    UniqueFd fd(open_walked_file(path.native(), relative_path));
    if (fd.get() < 0) return std::nullopt;
    // The length comes from fstat on the open descriptor, not from the walk's size hint. A
    // non-regular file, an empty one, or one over kContentReadLimit is dropped.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > kContentReadLimit) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(st.st_size);

    std::string text(std::min(length, kBinarySampleBytes), '\0');
    std::size_t got = 0;
    if (!read_at(fd.get(), text.data(), text.size(), 0, got)) return std::nullopt;
    text.resize(got);
    if (looks_binary(text, true)) return std::nullopt;
    // The rest is read only when the sample came back full and fstat reported more. A 3145728-byte
    // file reads 8192 bytes, then 3137536 more from offset 8192. A short sample means the file
    // ended early, and the text stays as read.
    if (got == kBinarySampleBytes && length > got) {
        text.resize(length);
        std::size_t rest = 0;
        if (!read_at(fd.get(), text.data() + got, length - got, got, rest)) return std::nullopt;
        text.resize(got + rest);  // shorter when the file shrank meanwhile
    }
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// Without accurate_tokens, the estimate uses the bytes actually read, which can differ from the
// walk-time size that record_for stores in size_bytes.
model::TokenCounts counts_for(std::string_view text, bool accurate_tokens) {
    if (accurate_tokens) return tokenizer::count_tokens_all_models(tokenizer::Tokenizer{true, true}, text);
    return estimate_tokens_from_size(text.size());
}

model::RepoFile record_for(const FileCandidate& candidate, std::string text, bool accurate_tokens) {
    model::RepoFile record;
    record.path = candidate.path;
    record.relative_path = candidate.relative_path;
    record.language = candidate.language;
    record.size_bytes = candidate.size;
    record.token_count = counts_for(text, accurate_tokens);
    record.importance = 0.5f;
    record.content = std::move(text);
    return record;
}

template <class Builder>
std::vector<model::RepoFile> build_in_batches(const std::vector<FileCandidate>& candidates, std::size_t batch_size,
                                       Builder build) {
    // A batch size of zero is taken as one. Each batch's parallel_for returns before the next
    // starts, and each slot is written by one task only, so walk order holds without locking. For
    // example, 250 candidates with batch 100 run [0,100), [100,200) and [200,250).
    batch_size = std::max<std::size_t>(batch_size, 1);
    std::vector<std::optional<model::RepoFile>> built(candidates.size());
    for (std::size_t start = 0; start < candidates.size(); start += batch_size) {
        const std::size_t end = std::min(candidates.size(), start + batch_size);
        system::parallel_for(tbb::blocked_range<std::size_t>(start, end, 1),
                             [&](const tbb::blocked_range<std::size_t>& r) {
                                 for (std::size_t i = r.begin(); i != r.end(); ++i) built[i] = build(candidates[i]);
                             });
    }
    std::vector<model::RepoFile> records;
    records.reserve(candidates.size());
    // Empty slots, from unreadable or binary files, are dropped here; the others keep their
    // relative order.
    for (auto& record : built) {
        if (record) records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace

std::optional<std::string> read_file_content(const std::filesystem::path& path, std::string_view relative_path,
                                             std::uint64_t size_hint, bool use_mmap) {
    if (use_mmap && size_hint >= kLargeFileBytes) return read_large_file(path, relative_path);
    std::optional<std::string> text = read_text_file(path, relative_path);
    if (!text) return std::nullopt;
    // This route checks only the first kBinarySampleBytes for a NUL, without the control-byte
    // ratio.
    if (looks_binary(std::string_view(*text).substr(0, kBinarySampleBytes), false)) return std::nullopt;
    return text;
}

std::optional<model::RepoFile> build_file_record(const FileCandidate& candidate, bool use_mmap, bool accurate_tokens) {
    std::optional<std::string> text = read_file_content(candidate.path, candidate.relative_path, candidate.size, use_mmap);
    if (!text) return std::nullopt;
    return record_for(candidate, std::move(*text), accurate_tokens);
}

std::optional<model::RepoFile> build_file_record_with_symbols(const FileCandidate& candidate, bool use_mmap,
                                                       bool accurate_tokens) {
    std::optional<model::RepoFile> record = build_file_record(candidate, use_mmap, accurate_tokens);
    if (record) record->symbols = parser::parse_file_symbols(record->path, *record->content);
    return record;
}

std::vector<model::RepoFile> build_records_with_contents(std::vector<FileCandidate> candidates,
                                                         const ScanOptions& options) {
    const bool use_mmap = options.use_mmap;
    const bool accurate = options.accurate_tokens;
    // With skip_symbols, records are built in batches with no symbol parsing, whatever
    // use_pipeline says.
    if (options.skip_symbols) {
        return build_in_batches(candidates, options.batch_size,
                                [&](const FileCandidate& c) { return build_file_record(c, use_mmap, accurate); });
    }
    if (options.use_pipeline && candidates.size() >= kPipelineMinFiles) {
        ContentPipelineSteps steps;
        steps.read = [use_mmap](const FileCandidate& c) {
            return read_file_content(c.path, c.relative_path, c.size, use_mmap);
        };
        steps.build = [accurate](FileCandidate&& c, std::string&& text, parser::SymbolParser& symbol_parser) {
            model::RepoFile record = record_for(c, std::move(text), accurate);
            // Symbols are parsed only when language_of_file finds a language from the name and
            // text. A failed parse leaves symbols as record_for left them.
            if (const auto language = parser::language_of_file(record.path.filename().native(), *record.content)) {
                auto symbols = symbol_parser.parse_symbols(*record.content, *language);
                if (symbols) record.symbols = std::move(symbols).value();
            }
            return record;
        };
        // The worker count is the pool's concurrency, raised to at least 1 and capped at
        // kPipelineMaxWorkers: 16 gives 8, and 0 gives 1.
        const auto pool_threads = static_cast<std::size_t>(std::max(1, system::pool_concurrency()));
        return run_content_pipeline(std::move(candidates), std::min(pool_threads, kPipelineMaxWorkers), steps);
    }
    return build_in_batches(candidates, options.batch_size, [&](const FileCandidate& c) {
        return build_file_record_with_symbols(c, use_mmap, accurate);
    });
}

ScanResult<model::Repository> scan_repository_with_contents(std::string_view root, const ScanOptions& options) {
    ScanOptions walk_options = options;
    // The walk runs with read_contents off, so each file's text is read only once, in the builds
    // below.
    walk_options.read_contents = false;
    ScanResult<model::Repository> walked = scan_repository(root, walk_options);
    if (!walked) return walked;
    model::Repository repo = std::move(walked).value();

    std::vector<FileCandidate> candidates;
    candidates.reserve(repo.files.size());
    // Path, relative path and language are moved out of each walked record; repo.files is replaced
    // right after.
    for (model::RepoFile& file : repo.files) {
        candidates.push_back(FileCandidate{file.size_bytes, std::move(file.path), std::move(file.relative_path),
                                           std::move(file.language)});
    }
    repo.files = build_records_with_contents(std::move(candidates), options);
    // Metadata is recomputed from the rebuilt list, which lacks the dropped files and now holds
    // texts.
    repo.metadata = compute_metadata(repo.files);
    return repo;
}

}  // namespace tarvelline::scanner
