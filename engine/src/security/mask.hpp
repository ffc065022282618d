#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelline::security {

// The masked form of a matched secret, counted in characters: up to 8
// characters become all asterisks; longer texts keep k = min(n / 4, 4)
// characters at each end and asterisks in between. The result has as many
// characters as the input.
std::string mask_secret(std::string_view secret);

// Byte range, relative to the secret, that mask_secret replaces by asterisks.
struct HiddenSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
HiddenSpan masked_span(std::string_view secret);

}  // namespace tarvelline::security
