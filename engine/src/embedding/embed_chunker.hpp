#pragma once
#include <cstdint>
#include <optional>

#include "embedding/settings.hpp"
#include "security/security_scanner.hpp"
#include "model/token_model.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::embedding {

// Resource limits of one run.
struct EmbedLimits {
    std::uint64_t max_file_size = 10485760;  // bytes of one file (FileTooLarge)
    std::uint64_t max_chunks = 1000000;      // chunks of the whole run (TooManyChunks)
    std::uint64_t max_files = 500000;        // files kept by the walk (TooManyFiles)
    std::uint64_t max_line_length = 10000;   // bytes of one line (LineTooLong)
};

// Everything one run is configured with. Built once by the caller and read,
// never changed, by every worker thread of the run.
struct EmbedChunker {
    EmbedSettings settings;
    std::optional<security::SecurityScanner> security_scanner;  // present: chunks show secrets masked
    EmbedLimits limits;
    tokenizer::Tokenizer tokenizer{true, true};
};

}  // namespace tarvelline::embedding
