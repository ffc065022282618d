/*
 * Defaults of a scan: a 50 MiB size limit, hidden files skipped, ignore files honored, no contents
 * read.
 */
#pragma once
#include <cstdint>

namespace tarvelline::scanner {

// What a scan reads and how.
struct ScanOptions {
    std::uint64_t max_file_size = 52428800;
    std::uint64_t batch_size = 5000;
    bool include_hidden = false;
    bool respect_gitignore = true;
    bool read_contents = false;
    bool skip_symbols = true;
    bool use_mmap = true;
    bool accurate_tokens = true;
    bool use_pipeline = true;
};

}  // namespace tarvelline::scanner
