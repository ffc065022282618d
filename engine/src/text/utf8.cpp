/*
 * Checks, reports, repairs, counts and encodes UTF-8: each scanning function skips ASCII runs with
 * skip_ascii and hands every other byte to detail::sequence_at, whose valid length moves the scan
 * on, or whose bad length and cut_short describe the fault.
 */
#include "text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace tarvelline::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Index of the first byte at or after `i` that is not ASCII. Text is mostly
// ASCII: eight bytes at a time.
std::size_t skip_ascii(const unsigned char* p, std::size_t i, std::size_t n) noexcept {
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // A set top bit in any of the eight bytes marks a non-ASCII byte; the byte loop below then
        // finds which one.
        if (w & 0x8080808080808080ULL) break;
        i += 8;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

const unsigned char* bytes_of(std::string_view s) noexcept {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

// The code point's size picks one to four bytes: 0xE9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_ascii(std::string_view bytes) noexcept {
    return skip_ascii(bytes_of(bytes), 0, bytes.size()) == bytes.size();
}

bool is_valid_utf8(std::string_view bytes) noexcept {
    const auto* p = bytes_of(bytes);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (true) {
        i = skip_ascii(p, i, n);
        if (i >= n) return true;
        // A valid length of 0 means no well-formed sequence starts here.
        const std::size_t len = detail::sequence_at(p + i, n - i).valid;
        if (len == 0) return false;
        i += len;
    }
}

std::optional<std::string> utf8_error(std::string_view bytes) {
    const auto* p = bytes_of(bytes);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (true) {
        i = skip_ascii(p, i, n);
        if (i >= n) return std::nullopt;
        const detail::Sequence seq = detail::sequence_at(p + i, n - i);
        if (seq.valid != 0) {
            i += seq.valid;
            continue;
        }
        // cut_short tells a sequence that the text ends inside from one that is malformed; the
        // index is a byte offset.
        if (seq.cut_short) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
        return "invalid utf-8 sequence of " + std::to_string(seq.bad) + " bytes from index " + std::to_string(i);
    }
}

std::string utf8_lossy(std::string_view bytes) {
    const auto* p = bytes_of(bytes);
    const std::size_t n = bytes.size();
    std::string out;
    std::size_t i = 0;
    std::size_t copied = 0;  // bytes before this index are already in `out`
    while (true) {
        i = skip_ascii(p, i, n);
        if (i >= n) break;
        const detail::Sequence seq = detail::sequence_at(p + i, n - i);
        if (seq.valid != 0) {
            i += seq.valid;
            continue;
        }
        // Reserved at the first fault only, so text without faults allocates nothing here.
        if (out.empty()) out.reserve(n + 8);
        // Copies the good bytes since the last fault, then the replacement for the bad run.
        out.append(bytes.data() + copied, i - copied);
        out.append(kReplacement);
        i += seq.bad;
        copied = i;
    }
    // copied moves past every replaced run, so if it is still 0 nothing was replaced and the input
    // comes back whole.
    if (copied == 0) return std::string(bytes);
    out.append(bytes.data() + copied, n - copied);
    return out;
}

std::size_t count_units(std::string_view text) noexcept {
    std::size_t n = 0;
    // Each step advances by unit_length, so the count is of the units it measures, not of bytes.
    for (std::size_t pos = 0; pos < text.size(); pos += unit_length(text, pos)) ++n;
    return n;
}

}  // namespace tarvelline::text
