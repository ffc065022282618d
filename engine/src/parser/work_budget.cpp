#include "parser/work_budget.hpp"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tarvelline::parser {
namespace {

std::mutex g_mutex;
std::condition_variable g_freed;
std::size_t g_in_flight = 0;

}  // namespace

LargeTextAdmission::LargeTextAdmission(std::size_t text_bytes) {
    if (text_bytes < kLargeTextBytes) return;
    // A text larger than the whole allowance waits until it is alone.
    const std::size_t share = std::min(text_bytes, kLargeTextsInFlight);
    std::unique_lock lock(g_mutex);
    g_freed.wait(lock, [&] { return g_in_flight == 0 || g_in_flight + share <= kLargeTextsInFlight; });
    g_in_flight += share;
    held_ = share;
}

LargeTextAdmission::~LargeTextAdmission() {
    if (held_ == 0) return;
    // The tree's many small blocks went back to this thread's malloc arena,
    // which keeps them: without a trim every worker thread would hold the
    // memory of the largest tree it ever built.
    ::malloc_trim(0);
    {
        std::lock_guard lock(g_mutex);
        g_in_flight -= held_;
    }
    g_freed.notify_all();
}

}  // namespace tarvelline::parser
