#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvelline::git {

// Where the first bad UTF-8 sequence of `bytes` lies, or nothing when the bytes are
// valid. The text is the decoding error as users see it:
//   "invalid utf-8 sequence of N bytes from index I"   (a bad sequence of N bytes at I)
//   "incomplete utf-8 byte sequence from index I"      (input ends inside a sequence)
std::optional<std::string> utf8_error(std::string_view bytes);

// `bytes` as UTF-8 text with every maximal invalid subsequence replaced by one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tarvelline::git
