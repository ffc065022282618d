#pragma once
#include <string_view>

namespace tarvelline::importance {

// The importance word of a score: "critical" above 0.8, "high" above 0.6,
// "normal" above 0.3, else "low" (strict f32 comparisons; NaN is "low").
std::string_view importance_level(float score);

}  // namespace tarvelline::importance
