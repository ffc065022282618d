#include "importance/level.hpp"

namespace tarvelline::importance {

std::string_view importance_level(float score) {
    // Comparisons against f32 constants: exactly 0.8f is "high", not "critical".
    if (score > 0.8f) return "critical";
    if (score > 0.6f) return "high";
    if (score > 0.3f) return "normal";
    return "low";
}

}  // namespace tarvelline::importance
