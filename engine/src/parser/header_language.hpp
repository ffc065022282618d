#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "parser/language.hpp"

// A ".h" header may be written in C or in C++, and its extension says
// nothing about which: the text decides. Every place that names a file's
// language (the walk, the index, symbol extraction, embedding) asks here, so
// that they all agree.
namespace tarvelline::parser {

// How much of a header's text the test reads: the signs of C++ stand near the
// top of a C++ header (its includes, its namespace), and a walk that knows only
// paths reads no more than this of each header.
inline constexpr std::size_t kHeaderSampleBytes = 64 * 1024;

// Whether the extension (without its dot, any case) is "h", the one whose
// language its text decides.
bool is_h_extension(std::string_view extension);

// Whether the first kHeaderSampleBytes of a header's text hold plain C++:
// outside comments, string literals, #define lines and every branch of a
// conditional that tests __cplusplus (the guards with which C headers offer
// `extern "C"` and C++ overloads to C++ readers), or the branch of an `#if 0`,
// - a line that opens with a `class` or `namespace` declaration or a
//   `template <`,
// - a line that opens with an access specifier (`public:`, `private:`,
//   `protected:`),
// - `std::`,
// - an #include of a C++ standard header (<vector>, <string>, <cstdio>; not
//   <string.h>).
bool header_holds_cpp(std::string_view text);

// language_from_extension, except that a ".h" file whose text holds C++ is C++.
std::optional<Language> language_from_extension_and_text(std::string_view extension, std::string_view text);

// The language of a file by its name (the last component of its path; its
// extension follows the last dot that does not start the name) and its text.
// Nothing for a name without extension or whose extension is not valid UTF-8.
std::optional<Language> language_of_file(std::string_view file_name, std::string_view text);

}  // namespace tarvelline::parser
