#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "parser/symbol_parser.hpp"
#include "scanner/content_scan.hpp"

namespace tarvelline::scanner {

// Reader threads read texts, worker threads turn them into records, the
// calling thread collects. Both steps are supplied by the caller.
struct ContentPipelineSteps {
    // On a reader thread: the candidate's text, or nothing to drop it.
    std::function<std::optional<std::string>(const FileCandidate&)> read;
    // On a worker thread, with that worker's own parser.
    std::function<model::RepoFile(FileCandidate&&, std::string&&, parser::SymbolParser&)> build;
};

// Number of reader threads for n candidates and the share each one reads.
struct ReaderPlan {
    std::size_t readers = 0;
    std::size_t share = 0;
};
ReaderPlan plan_readers(std::size_t candidate_count);

// Runs the pipeline over `candidates` with `workers` worker threads and
// returns the records in arrival order. When a thread fails (an exception in
// a step, or a thread that cannot be started) the others stop early, all are
// joined, and the failure is rethrown here; a thread that cannot be started
// gives the std::system_error of its creation.
std::vector<model::RepoFile> run_content_pipeline(std::vector<FileCandidate> candidates, std::size_t workers,
                                           const ContentPipelineSteps& steps);

}  // namespace tarvelline::scanner
