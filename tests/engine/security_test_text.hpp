#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelline::security::test_text {

// Test secrets are assembled from pieces so that no literal token sits in the source.
inline std::string rep(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out.append(unit);
    return out;
}

inline std::string alnum(std::size_t n) {
    static constexpr std::string_view chars = "aB3dE5gH7jK9mN1pQ2sT4vW6yZ8";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(chars[i % chars.size()]);
    return out;
}

}  // namespace tarvelline::security::test_text
