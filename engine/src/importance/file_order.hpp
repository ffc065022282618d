#pragma once
#include <cstddef>
#include <vector>

#include "model/repository.hpp"

namespace tarvelline::importance {

// Orders the records by importance, highest first, with a stable sort: a
// record goes before another only when its importance is strictly greater
// (as f32). Equal scores keep their order; a NaN score compares neither
// greater nor smaller and never breaks the sort or loses a record.
void sort_files_by_importance(std::vector<model::RepoFile>& files);

// Reverses the records in [first, last) in place; an empty, one-record or
// out-of-range span is left as it is.
void reverse_file_records(std::vector<model::RepoFile>& files, std::size_t first, std::size_t last);

}  // namespace tarvelline::importance
