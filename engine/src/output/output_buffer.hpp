#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "repomap/records.hpp"
#include "model/repository.hpp"

// The one buffer a document is written into. Documents reach hundreds of MB,
// so each formatter reserves an upper estimate once and appends; growing the
// buffer midway would copy everything written so far.
namespace tarvelline::output {

// An empty string with room for `capacity` bytes. A large buffer asks the
// kernel for transparent huge pages: touching hundreds of MB page by page
// costs far more than writing them (about 30x on virtual machines).
std::string reserve_output(std::size_t capacity);

// Lines of `text` as the numbering helpers count them, plus one: an upper
// bound that costs one vectorised pass.
std::size_t line_bound(std::string_view text);

// Bytes the repository-map sections can take in any format.
std::size_t map_size_estimate(const repomap::RepoMap& map);

// Bytes the header and metadata sections can take in any format.
std::size_t metadata_size_estimate(const model::Repository& repo);

// How a format writes each file, for the estimate of the files sections.
struct FileCost {
    std::size_t per_file = 0;     // banners, attributes, index rows
    std::size_t path_copies = 1;  // how often the path is written (escaping included)
    std::size_t per_line = 0;     // added to each content line (numbers, indentation); 0: lines not counted
    bool escaped = false;         // content goes through an escape that can lengthen it
};
std::size_t files_size_estimate(const std::vector<model::RepoFile>& files, const FileCost& cost);

}  // namespace tarvelline::output
