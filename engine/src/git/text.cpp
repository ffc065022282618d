#include "git/text.hpp"

#include <algorithm>
#include <limits>

#include "git/utf8.hpp"

namespace tarvelline::git {

bool LineReader::next(std::string_view& line) noexcept {
    if (done_ || rest_.empty()) return false;
    const std::size_t nl = rest_.find('\n');
    if (nl == std::string_view::npos) {
        line = rest_;
        done_ = true;
        return true;
    }
    line = rest_.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(nl + 1);
    return true;
}

std::size_t count_lines(std::string_view text) noexcept {
    LineReader reader(text);
    std::size_t n = 0;
    for (std::string_view line; reader.next(line);) ++n;
    return n;
}

namespace {

// Length of the White_Space character that starts at `pos`, or 0.
std::size_t whitespace_at(std::string_view s, std::size_t pos) noexcept {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[pos + k]); };
    const std::size_t left = s.size() - pos;
    if (left == 0) return 0;
    const unsigned char c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && left >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (left < 3) return 0;
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                 // U+1680
    if (c == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return 3;                                                             // U+2000-200A, 2028, 2029, 202F
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                 // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                 // U+3000
    return 0;
}

// Length of the White_Space character that ends just before `end`, or 0.
std::size_t whitespace_before(std::string_view s, std::size_t end) noexcept {
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        if (whitespace_at(s.substr(0, end), end - len) == len) return len;
    }
    return 0;
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (std::size_t n = whitespace_at(text, begin)) begin += n;
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t n = whitespace_before(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (std::size_t n = whitespace_at(text, pos)) pos += n;
        if (pos >= text.size()) break;
        const std::size_t start = pos;
        while (pos < text.size() && whitespace_at(text, pos) == 0) ++pos;
        parts.push_back(text.substr(start, pos - start));
    }
    return parts;
}

namespace {

// Digits only, at least one; false on overflow past `limit`.
bool read_digits(std::string_view digits, std::uint64_t limit, std::uint64_t& out) noexcept {
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - d) / 10) return false;
        value = value * 10 + d;
    }
    out = value;
    return true;
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept {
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
    if (magnitude == kMax + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

namespace {

// The length of the quoted field at the start of `text` (both quotes
// included), or npos when it has no closing quote.
std::size_t quoted_length(std::string_view text) noexcept {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}

bool is_octal(char c) noexcept { return c >= '0' && c <= '7'; }

}  // namespace

std::string unquote_path(std::string_view field) {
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
                if (is_octal(e) && i + 2 < body.size() && is_octal(body[i + 1]) && is_octal(body[i + 2])) {
                    bytes += static_cast<char>(((e - '0') << 6) | ((body[i + 1] - '0') << 3) | (body[i + 2] - '0'));
                    i += 2;
                } else {
                    bytes += e;  // \" and \\, and anything git does not write
                }
        }
    }
    return decode_utf8_lossy(bytes);
}

std::string take_path(std::string_view& rest, std::string_view separator) {
    std::size_t end = rest.empty() || rest.front() != '"' ? std::string_view::npos : quoted_length(rest);
    if (end != std::string_view::npos && end < rest.size() && rest.substr(end, separator.size()) != separator)
        end = std::string_view::npos;  // not a whole quoted field: read it as plain text
    if (end == std::string_view::npos) end = rest.find(separator);
    if (end == std::string_view::npos) end = rest.size();
    std::string path = unquote_path(rest.substr(0, end));
    rest.remove_prefix(std::min(rest.size(), end + separator.size()));
    return path;
}

}  // namespace tarvelline::git
