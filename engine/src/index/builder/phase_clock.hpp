#pragma once
#include <chrono>

#include "index/builder/core.hpp"

namespace tarvelline::index {

// Times the steps of one build into IndexBuildPhases; does nothing without one.
class PhaseClock {
public:
    explicit PhaseClock(IndexBuildPhases* phases) : phases_(phases), last_(std::chrono::steady_clock::now()) {}

    // Gives `phase` the time since the last lap (or the start, or restart).
    void lap(double IndexBuildPhases::*phase) {
        if (!phases_) return;
        const auto now = std::chrono::steady_clock::now();
        phases_->*phase = std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

    // Starts the next lap now, leaving out the time since the last one.
    void restart() { last_ = std::chrono::steady_clock::now(); }

private:
    IndexBuildPhases* phases_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace tarvelline::index
