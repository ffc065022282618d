#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/repository.hpp"
#include "scanner/scan_error.hpp"

namespace tarvelline::scanner {

// One walked file waiting to become a RepoFile.
struct FileCandidate {
    std::uint64_t size = 0;  // length from the file's metadata at walk time
    std::filesystem::path path;
    std::string relative_path;
    std::optional<std::string> language;
};

// Files from this size on take the large-file path when `use_mmap` is set.
inline constexpr std::uint64_t kLargeFileBytes = 1048576;
// Bytes inspected for binary content.
inline constexpr std::size_t kBinarySampleBytes = 8192;
// Smallest candidate count that goes through the reader/worker pipeline.
inline constexpr std::size_t kPipelineMinFiles = 100;
inline constexpr std::size_t kPipelineMaxWorkers = 8;
inline constexpr std::size_t kPipelineChannelCapacity = 64;

// The text of a walked file (opened as read_text_file does), or nothing when it
// cannot be read or is not text.
// Large files (size_hint >= kLargeFileBytes with use_mmap) are judged on their
// first kBinarySampleBytes before the rest is read: a NUL byte or more than a
// tenth of control bytes (other than tab, LF, CR) rejects them. Other files
// are read whole and rejected for a NUL byte in the sample. Either way the
// whole text must be valid UTF-8.
std::optional<std::string> read_file_content(const std::filesystem::path& path, std::string_view relative_path,
                                             std::uint64_t size_hint, bool use_mmap);

// The record of a candidate with its text as content and its token counts
// (exact and cached with `accurate_tokens`, else estimated from the text's
// length); nothing when the text cannot be read.
std::optional<RepoFile> build_file_record(const FileCandidate& candidate, bool use_mmap, bool accurate_tokens);

// As build_file_record, with the symbols of the text.
std::optional<RepoFile> build_file_record_with_symbols(const FileCandidate& candidate, bool use_mmap,
                                                       bool accurate_tokens);

// Turns the walk's candidates into records that carry their contents: in
// batches on the worker pool (walk order kept), or through the reader/worker
// pipeline (arrival order) when symbols are wanted, `use_pipeline` is set and
// there are at least kPipelineMinFiles candidates. Unreadable and binary
// files are left out. A fault in any thread is rethrown here once every
// thread has stopped; no record is silently lost to it.
std::vector<RepoFile> build_records_with_contents(std::vector<FileCandidate> candidates, const ScanOptions& options);

// scan_repository in content-reading mode: the same walk, then
// build_records_with_contents, then the metadata of the records (line counts
// from their texts). `options.read_contents` is ignored.
ScanResult<Repository> scan_repository_with_contents(std::string_view root, const ScanOptions& options);

}  // namespace tarvelline::scanner
