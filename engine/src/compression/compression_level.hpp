#pragma once
#include <cstdint>

namespace tarvelline::compression {

// Aggressive and Extreme behave identically.
enum class CompressionLevel : std::uint8_t { None, Minimal, Balanced, Aggressive, Extreme, Focused, Semantic };

}  // namespace tarvelline::compression
