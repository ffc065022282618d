/*
 * Helpers for reading git's text output. LineReader and NulEntryReader walk a view of that output
 * one line or one NUL-ended entry at a time, without copying it. parse_u32 and parse_i64 accept
 * only an optional sign and digits, and refuse values out of range instead of wrapping.
 * unquote_path and take_path read paths that git may wrap in C-style quotes and return them as
 * UTF-8 text.
 */
#include "git/text.hpp"

#include <algorithm>
#include <limits>

#include "text/utf8.hpp"

namespace tarvelline::git {

bool LineReader::next(std::string_view& line) noexcept {
    // Text ending in "\n" gives no empty last line, so "a\nb\n" gives two lines, as count_lines
    // then counts, and "" gives none.
    if (done_ || rest_.empty()) return false;
    const std::size_t nl = rest_.find('\n');
    if (nl == std::string_view::npos) {
        line = rest_;
        done_ = true;
        return true;
    }
    line = rest_.substr(0, nl);
    // Only lines ended by "\n" lose a "\r": "a\r\nb\r" gives "a" and "b\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(nl + 1);
    return true;
}

bool NulEntryReader::next(std::string_view& entry) noexcept {
    if (rest_.empty()) return false;
    // find gives npos when no NUL follows, so the last entry runs to the end; a final NUL is
    // consumed with its entry and yields no empty entry.
    const std::size_t end = std::min(rest_.find('\0'), rest_.size());
    entry = rest_.substr(0, end);
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return true;
}

std::size_t count_lines(std::string_view text) noexcept {
    LineReader reader(text);
    std::size_t n = 0;
    for (std::string_view line; reader.next(line);) ++n;
    return n;
}

namespace {

// Digits only, at least one; false on overflow past `limit`.
bool read_digits(std::string_view digits, std::uint64_t limit, std::uint64_t& out) noexcept {
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Keeps value * 10 + d within limit: for the uint32 limit, 429496729 followed by 5 gives
        // 4294967295, but followed by 6 it is refused.
        if (value > (limit - d) / 10) return false;
        value = value * 10 + d;
    }
    out = value;
    return true;
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept {
    // A "+" is skipped; "-", spaces or an empty text fail in read_digits.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    if (!read_digits(text, std::numeric_limits<std::uint32_t>::max(), value)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::int64_t> parse_i64(std::string_view text) noexcept {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    if (!read_digits(text, negative ? kMax + 1 : kMax, magnitude)) return std::nullopt;
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // The magnitude of INT64_MIN does not fit in int64_t, so it is returned directly rather than
    // negated.
    if (magnitude == kMax + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

namespace {

// The length of the quoted field at the start of `text` (both quotes
// included), or npos when it has no closing quote.
std::size_t quoted_length(std::string_view text) noexcept {
    for (std::size_t i = 1; i < text.size(); ++i) {
        // A backslash escapes the next character, so an escaped quote does not end the field.
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}

bool is_octal(char c) noexcept { return c >= '0' && c <= '7'; }

}  // namespace

std::string unquote_path(std::string_view field) {
    // Anything but one whole quoted field, such as a plain path or "\"a\"b", is returned
    // unchanged.
    if (field.size() < 2 || field.front() != '"' || quoted_length(field) != field.size()) return std::string(field);
    std::string bytes;
    bytes.reserve(field.size());
    const std::string_view body = field.substr(1, field.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\' || i + 1 == body.size()) {
            bytes += c;
            continue;
        }
        const char e = body[++i];
        switch (e) {
            case 'a': bytes += '\a'; break;
            case 'b': bytes += '\b'; break;
            case 't': bytes += '\t'; break;
            case 'n': bytes += '\n'; break;
            case 'v': bytes += '\v'; break;
            case 'f': bytes += '\f'; break;
            case 'r': bytes += '\r'; break;
            default:
                // Three octal digits give one byte: "\101" gives 'A'. With fewer than three, the
                // escape letter alone is kept.
                if (is_octal(e) && i + 2 < body.size() && is_octal(body[i + 1]) && is_octal(body[i + 2])) {
                    bytes += static_cast<char>(((e - '0') << 6) | ((body[i + 1] - '0') << 3) | (body[i + 2] - '0'));
                    i += 2;
                } else {
                    bytes += e;  // \" and \\, and anything git does not write
                }
        }
    }
    // Octal escapes may spell bytes that are not valid UTF-8; those become U+FFFD.
    return text::utf8_lossy(bytes);
}

std::string take_path(std::string_view& rest, std::string_view separator) {
    std::size_t end = rest.empty() || rest.front() != '"' ? std::string_view::npos : quoted_length(rest);
    // The quoted field counts only if it ends the text or the separator follows it: with separator
    // " => ", "\"a b\" => c" gives "a b" and leaves "c".
    if (end != std::string_view::npos && end < rest.size() && rest.substr(end, separator.size()) != separator)
        end = std::string_view::npos;  // not a whole quoted field: read it as plain text
    if (end == std::string_view::npos) end = rest.find(separator);
    if (end == std::string_view::npos) end = rest.size();
    std::string path = unquote_path(rest.substr(0, end));
    // The separator is consumed with the path; at the end of the text, rest becomes empty.
    rest.remove_prefix(std::min(rest.size(), end + separator.size()));
    return path;
}

}  // namespace tarvelline::git
