#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "model/token_model.hpp"

namespace tarvelline::scanner {

// The extension of a file name: the part after the last '.', provided that
// '.' is not the name's first character ("a.tar.gz" -> "gz", ".png" -> none,
// "a." -> ""). Not lower-cased.
std::optional<std::string_view> file_extension(std::string_view file_name);

// The last component of a '/'-separated path.
std::string_view file_name_of(std::string_view path);

// True when the file's extension, lower-cased, is one of the 60 binary
// extensions whose files the walk leaves out. Extensions that are not valid
// UTF-8 never are.
bool has_binary_extension(std::string_view file_name);

// The lower-case language name the walk gives a file: special file names first
// ("Dockerfile.dev" -> "dockerfile", "Makefile.in" -> "make", "Gemfile" ->
// "ruby"), then the lower-cased extension ("main.TSX" -> "tsx").
// The walk reads no text but that of a ".h" header, named "c" here, whose
// head may make it "cpp" (parser/header_language.hpp).
std::optional<std::string_view> language_name_for_path(std::string_view path);

// Token counts estimated from a file's size alone, with the walk's own ratios
// in single precision, truncated and saturating.
model::TokenCounts estimate_tokens_from_size(std::uint64_t size_bytes);

}  // namespace tarvelline::scanner
