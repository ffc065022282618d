#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/repository.hpp"

namespace tarvelline::importance {

// Scores every file (0.05 to 1.0) from its path, name and symbol count, sets
// each symbol's `references` from the calls and imports of all files, then
// orders the files by importance, highest first, keeping the previous order
// among equal scores. Never fails.
void score_file_importance(std::vector<model::RepoFile>& files);

// The score of one file from its lower-cased file name and relative path.
float file_importance_score(std::string_view lower_file_name, std::string_view lower_path,
                            std::size_t symbol_count);

// The final normal component of `path` (as UTF-8), or "" when the path ends
// in "..", has no normal component, or its last component is not valid UTF-8.
std::string final_file_name(const std::filesystem::path& path);

// Sets `references` of every symbol whose name was called or imported: the
// number of calls entries equal to the name plus the number of import symbols
// bearing it, over all files. Other symbols keep their value.
void count_symbol_references(std::vector<model::RepoFile>& files);

}  // namespace tarvelline::importance
