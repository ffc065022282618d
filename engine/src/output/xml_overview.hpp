#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/repository.hpp"
#include "model/token_model.hpp"

// The descriptive elements of the XML document: the overview (project type,
// entry points, configuration files) and the metadata (totals, languages,
// tree, dependencies, file extensions). All path tests are plain byte tests on
// relative paths, case-sensitive.
namespace tarvelline::output {

// One of nine phrases, from root manifests and path substrings:
// "Rust Library", "Rust Application", "Frontend Application (JavaScript/TypeScript)",
// "Backend API (Node.js)", "JavaScript/TypeScript Project", "Python Web API",
// "Python Package", "Go Application" or "Software Project".
std::string_view detect_project_type(std::span<const model::RepoFile> files);

// True when the path ends with a known entry-point name or contains "/" + that name.
bool is_entry_point_file(std::string_view relative_path);

// "main", "index", "app", "server", "library", "module" or "entry", by the
// first substring of the path that matches.
std::string_view entry_point_type(std::string_view relative_path);

// True when the file name contains a known configuration name and the file
// lies at most one directory below the root.
bool is_config_file(std::string_view relative_path);

// The extension of the path's final component: the text after its last '.';
// none (empty optional) when that component has no '.' or only a leading one.
std::optional<std::string_view> path_extension(std::string_view relative_path);

void write_xml_overview(std::string& out, const model::Repository& repo, model::TokenModel model);
void write_xml_metadata(model::TokenModel model, std::string& out, const model::Repository& repo);

}  // namespace tarvelline::output
