#include "system/worker_pool.hpp"

#include <atomic>
#include <cstdint>
#include <limits>

#include "system/fork_guard.hpp"

namespace tarvelline::system {
namespace {

constexpr std::uint64_t kNotStarted = std::numeric_limits<std::uint64_t>::max();

// The fork generation in which the pool started, or kNotStarted. Set within a
// ForkGuard before the first use of the pool, so a child forked after that
// use sees it set.
std::atomic<std::uint64_t> g_started_in{kNotStarted};

}  // namespace

bool detail::enter_pool() {
    std::uint64_t started = g_started_in.load(std::memory_order_acquire);
    if (started == kNotStarted) {
        const ForkGuard guard;
        const std::uint64_t now = system::fork_generation();
        started = g_started_in.compare_exchange_strong(started, now, std::memory_order_acq_rel) ? now : started;
    }
    return started == system::fork_generation();
}

int pool_concurrency() { return detail::enter_pool() ? tbb::this_task_arena::max_concurrency() : 1; }

}  // namespace tarvelline::system
