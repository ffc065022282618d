#include "security/mask.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace tarvelline::security {

namespace {

// Byte offset after the first `units` units of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t units) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < units && pos < text.size(); ++i) pos += text::unit_length(text, pos);
    return pos;
}

}  // namespace

HiddenSpan masked_span(std::string_view secret) {
    const std::size_t n = text::count_units(secret);
    if (n < 9) return {0, secret.size()};
    const std::size_t k = std::min<std::size_t>(n / 4, 4);
    // The last k units start after the first n - k units.
    return {prefix_bytes(secret, k), prefix_bytes(secret, n - k)};
}

std::string mask_secret(std::string_view secret) {
    const HiddenSpan span = masked_span(secret);
    const std::string_view hidden = secret.substr(span.begin, span.end - span.begin);
    std::string out;
    out.reserve(span.begin + hidden.size() + (secret.size() - span.end));
    out.append(secret.substr(0, span.begin));
    out.append(text::count_units(hidden), '*');
    out.append(secret.substr(span.end));
    return out;
}

}  // namespace tarvelline::security
