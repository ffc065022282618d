#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/repository.hpp"

namespace tarvelline::default_ignores {

// Dependency folders, build output, generated and minified code, lock files,
// media, editor clutter, logs, data files and environment files. Path globs
// (see glob/glob.hpp) matched against a file's relative path.
extern const std::array<std::string_view, 118> kDefaultIgnores;

// Test, spec, fixture, mock, story and end-to-end paths.
extern const std::array<std::string_view, 25> kTestIgnores;

// True when `path` matches at least one of `patterns` (path globs). Patterns
// that do not compile are passed over.
bool matches_ignore_patterns(std::string_view path, std::span<const std::string> patterns);
bool matches_ignore_patterns(std::string_view path, std::span<const std::string_view> patterns);

// True when `relative_path` matches a default-ignore or test pattern. The
// tables are compiled once per process.
bool is_default_ignored(std::string_view relative_path);

// Drops, in place and keeping the order, every file whose relative path is
// default-ignored. The metadata is left as it was.
void apply_default_ignores(model::Repository& repo);

// Exclude lists are plain texts, not globs: a path is excluded when it
// contains one of them. No patterns excludes nothing; an empty text excludes
// everything.
bool is_not_excluded(std::span<const std::string> patterns, std::string_view relative_path);

// Keeps, in order, the files whose relative path is not excluded.
void filter_excluded_files(std::vector<model::RepoFile>& files, std::span<const std::string> patterns);

}  // namespace tarvelline::default_ignores
