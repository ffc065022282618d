#pragma once
#include <optional>
#include <string_view>

#include "index/types.hpp"

namespace tarvelline::index {

// The index language of a file extension given without its dot; the extension
// is lower-cased (full Unicode mapping) first. Anything else is Unknown.
IndexLanguage detect_index_language(std::string_view extension);

// The extension of a file name: the part after its last ".", where a name
// without a "." or whose only "." is its first character has none, and so
// does one whose extension is not valid UTF-8.
std::optional<std::string_view> file_name_extension(std::string_view name);

// detect_index_language of a file name's extension; Unknown when it has none.
IndexLanguage index_language_of_name(std::string_view name);

// index_language_of_name, except that a ".h" header whose text holds C++ is
// Cpp (parser/header_language.hpp).
IndexLanguage index_language_of_file(std::string_view name, std::string_view text);

}  // namespace tarvelline::index
