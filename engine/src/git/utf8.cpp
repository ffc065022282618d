#include "git/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace tarvelline::git {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Result of checking one sequence that starts at a given byte.
struct Step {
    std::size_t valid_len;    // length of a valid sequence, 0 when invalid
    std::size_t invalid_len;  // length of the maximal invalid subpart; 0 means the input ended inside it
};

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Checks the sequence starting at `i` by the rules of well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF).
Step check_sequence(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t first = at(i);
    if (first < 0x80) return {1, 0};

    std::size_t width = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
        width = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        width = 3;
        if (first == 0xE0) lo = 0xA0;
        if (first == 0xED) hi = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        width = 4;
        if (first == 0xF0) lo = 0x90;
        if (first == 0xF4) hi = 0x8F;
    } else {
        return {0, 1};
    }

    for (std::size_t k = 1; k < width; ++k) {
        if (i + k >= s.size()) return {0, 0};
        const std::uint8_t b = at(i + k);
        const bool fits = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!fits) return {0, k};
    }
    return {width, 0};
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Step step = check_sequence(bytes, i);
        if (step.valid_len != 0) {
            i += step.valid_len;
            continue;
        }
        if (step.invalid_len == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
        return "invalid utf-8 sequence of " + std::to_string(step.invalid_len) + " bytes from index " +
               std::to_string(i);
    }
    return std::nullopt;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    std::size_t run_start = 0;  // start of the pending run of valid bytes
    while (i < bytes.size()) {
        const Step step = check_sequence(bytes, i);
        if (step.valid_len != 0) {
            i += step.valid_len;
            continue;
        }
        out.append(bytes.substr(run_start, i - run_start));
        out.append(kReplacement);
        i = step.invalid_len == 0 ? bytes.size() : i + step.invalid_len;
        run_start = i;
    }
    out.append(bytes.substr(run_start));
    return out;
}

}  // namespace tarvelline::git
