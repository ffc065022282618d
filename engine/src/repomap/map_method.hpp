#pragma once
#include <cstdint>

#include "repomap/records.hpp"
#include "model/repository.hpp"

namespace tarvelline::repomap {

// The body of `Tarvelline.map`: on a copy of the held repository (which is
// never changed), drops the default-ignored and test files, scores and orders
// the files by importance, and builds the map for the model claude.
RepoMap map_held_repository(const model::Repository& held, std::uint32_t map_budget, std::uint64_t max_symbols);

}  // namespace tarvelline::repomap
