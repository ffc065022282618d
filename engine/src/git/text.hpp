#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the readers of git output.
namespace tarvelline::git {

// Walks a text line by line: each "\n" ends a line and is dropped with one "\r" just
// before it; text after the last "\n" is a last line; a final "\n" adds no empty line.
class LineReader {
public:
    explicit LineReader(std::string_view text) noexcept : rest_(text) {}

    // The next line, or false at the end of the text.
    bool next(std::string_view& line) noexcept;

private:
    std::string_view rest_;
    bool done_ = false;
};

// Walks the entries of git's NUL-terminated output (-z): each NUL ends an entry;
// text after the last NUL is a last entry.
class NulEntryReader {
public:
    explicit NulEntryReader(std::string_view text) noexcept : rest_(text) {}

    // The next entry, or false at the end of the text.
    bool next(std::string_view& entry) noexcept;

private:
    std::string_view rest_;
};

// Number of lines LineReader yields for `text`.
std::size_t count_lines(std::string_view text) noexcept;

// An unsigned 32-bit decimal number: an optional "+", then one or more ASCII digits,
// nothing else, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept;

// A signed 64-bit decimal number: an optional "+" or "-", then one or more ASCII
// digits, nothing else, no overflow.
std::optional<std::int64_t> parse_i64(std::string_view text) noexcept;

// A path as git prints it in its line formats. A name with special characters
// (quotes, backslashes, control characters and, by default, any byte above 0x7F)
// comes between double quotes with C escapes and octal bytes; this gives the
// name itself, its bytes decoded as UTF-8 with invalid sequences as U+FFFD. A
// field that is not quoted is returned unchanged.
std::string unquote_path(std::string_view field);

// Takes one path from the front of `rest` (quoted, or up to `separator` or the
// end) and removes it, with the separator when one follows.
std::string take_path(std::string_view& rest, std::string_view separator);

}  // namespace tarvelline::git
