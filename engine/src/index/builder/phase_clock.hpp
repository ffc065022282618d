#pragma once
#include <sys/resource.h>

#include <chrono>

#include "index/builder/core.hpp"

namespace tarvelline::index {

// Times the steps of one build into IndexBuildPhases: the wall time of each
// step and, where a step has a field for it, the processor time every thread
// of the process spent meanwhile. Does nothing without an IndexBuildPhases.
class PhaseClock {
public:
    explicit PhaseClock(IndexBuildPhases* phases)
        : phases_(phases), last_(std::chrono::steady_clock::now()), last_cpu_(phases ? process_cpu_seconds() : 0) {}

    // Gives `phase` (and `cpu`, when given) the time since the last lap (or
    // the start, or restart).
    void lap(double IndexBuildPhases::*phase, double IndexBuildPhases::*cpu = nullptr) {
        if (!phases_) return;
        const auto now = std::chrono::steady_clock::now();
        const double now_cpu = process_cpu_seconds();
        phases_->*phase = std::chrono::duration<double>(now - last_).count();
        if (cpu) phases_->*cpu = now_cpu - last_cpu_;
        last_ = now;
        last_cpu_ = now_cpu;
    }

    // Starts the next lap now, leaving out the time since the last one.
    void restart() {
        last_ = std::chrono::steady_clock::now();
        if (phases_) last_cpu_ = process_cpu_seconds();
    }

private:
    static double process_cpu_seconds() {
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    IndexBuildPhases* phases_;
    std::chrono::steady_clock::time_point last_;
    double last_cpu_;
};

}  // namespace tarvelline::index
