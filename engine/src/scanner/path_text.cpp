#include "scanner/path_text.hpp"

#include <cstdint>
#include <cstring>

namespace tarvelline::scanner {
namespace {

// Length of the well-formed sequence starting at `p` (at most `n` bytes
// available), or 0 when the bytes there do not begin one. On failure `bad`
// receives the length of the maximal prefix of a well-formed sequence, which
// is what one U+FFFD replaces.
std::size_t sequence_length(const unsigned char* p, std::size_t n, std::size_t& bad) noexcept {
    const unsigned char c = p[0];
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= n) return 0;
        const unsigned char b = p[i];
        const unsigned char l = (i == 1) ? lo : 0x80;
        const unsigned char h = (i == 1) ? hi : 0xBF;
        if (b < l || b > h) return 0;
        bad = i + 1;
    }
    return need + 1;
}

// Index of the first byte at or after `i` that is not ASCII.
std::size_t skip_ascii(const unsigned char* p, std::size_t i, std::size_t n) noexcept {
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) break;
        i += 8;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (true) {
        i = skip_ascii(p, i, n);
        if (i >= n) return true;
        std::size_t bad;
        const std::size_t len = sequence_length(p + i, n - i, bad);
        if (len == 0) return false;
        i += len;
    }
}

std::string utf8_lossy(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::string out;
    std::size_t i = 0;
    std::size_t copied = 0;  // bytes before this index are already in `out`
    while (true) {
        i = skip_ascii(p, i, n);
        if (i >= n) break;
        std::size_t bad;
        const std::size_t len = sequence_length(p + i, n - i, bad);
        if (len != 0) {
            i += len;
            continue;
        }
        if (out.empty()) out.reserve(n + 8);
        out.append(bytes.data() + copied, i - copied);
        out.append("\xEF\xBF\xBD");
        i += bad;
        copied = i;
    }
    if (copied == 0) return std::string(bytes);
    out.append(bytes.data() + copied, n - copied);
    return out;
}

}  // namespace tarvelline::scanner
