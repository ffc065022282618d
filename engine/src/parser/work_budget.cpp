#include "parser/work_budget.hpp"

#include "parser/library_memory.hpp"

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

namespace tarvelline::parser {
namespace {

std::atomic<std::int64_t> g_floor_ns{std::chrono::nanoseconds(kFileTimeFloor).count()};
std::atomic<std::int64_t> g_per_byte_ns{kFileTimePerByte.count()};
std::atomic<std::uint64_t> g_copies_floor{kBranchCopiesFloor};
std::atomic<std::int64_t> g_memory_floor{kFileMemoryFloor};

// The deadline that thread_deadline_passed() asks, and how often it was asked.
struct ThreadDeadline {
    FileDeadline* deadline = nullptr;
    std::uint32_t asked = 0;
};
thread_local ThreadDeadline t_deadline;

// The guards ask once per token, which costs a clock read each time: the
// clock is read on every 16th request only. Even the slowest request seen
// (a scanner reading megabytes ahead) is over in milliseconds.
constexpr std::uint32_t kRequestsPerClockRead = 16;

std::mutex g_mutex;
std::condition_variable g_freed;
std::size_t g_in_flight = 0;
thread_local std::size_t t_held = 0;  // of g_in_flight, what this thread's admissions hold

// Around a fork: the child has only the forking thread, so only that
// thread's admissions are still in flight there (the others' would never be
// let go, and a large text would wait for them for ever), nobody waits for
// one, and the lock, held meanwhile by the forking thread, is free.
[[maybe_unused]] const bool g_fork_handlers = [] {
    ::pthread_atfork([] { g_mutex.lock(); }, [] { g_mutex.unlock(); },
                     [] {
                         g_in_flight = t_held;
                         new (&g_freed) std::condition_variable();
                         g_mutex.unlock();
                     });
    return true;
}();

std::chrono::nanoseconds thread_time() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

FileDeadline::FileDeadline(std::size_t text_bytes) {
    const auto budget = std::chrono::nanoseconds(g_floor_ns.load()) +
                        std::chrono::nanoseconds(g_per_byte_ns.load()) * static_cast<std::int64_t>(text_bytes);
    recheck_at_ = std::chrono::steady_clock::now() + budget;
    end_ = thread_time() + budget;
}

bool FileDeadline::passed() {
    if (passed_) return true;
    // Read first, so the processor time spent from here on shortens the next
    // wait instead of being missed.
    const auto now = std::chrono::steady_clock::now();
    if (now < recheck_at_) return false;
    const auto used = thread_time();
    if (used >= end_) {
        passed_ = true;
        return true;
    }
    recheck_at_ = now + (end_ - used);
    return false;
}

FileMemoryBudget::FileMemoryBudget(std::size_t text_bytes)
    : start_(library_bytes_on_this_thread()),
      bytes_limit_(std::min(g_memory_floor.load() + kFileMemoryPerByte * static_cast<std::int64_t>(
                                                        std::min<std::size_t>(text_bytes, kFileMemoryCeiling)),
                            kFileMemoryCeiling)),
      copies_limit_(g_copies_floor.load() + kBranchCopiesPerByte * text_bytes) {}

bool FileMemoryBudget::exceeded(std::uint64_t branch_copies) const {
    return branch_copies > copies_limit_ || library_bytes_on_this_thread() - start_ > bytes_limit_;
}

ThreadDeadlineScope::ThreadDeadlineScope(FileDeadline& deadline) : saved_(t_deadline.deadline) {
    t_deadline.deadline = &deadline;
}

ThreadDeadlineScope::~ThreadDeadlineScope() { t_deadline.deadline = saved_; }

bool thread_deadline_passed() {
    FileDeadline* deadline = t_deadline.deadline;
    if (deadline == nullptr) return false;
    if (++t_deadline.asked % kRequestsPerClockRead != 0) return deadline->passed_already();
    return deadline->passed();
}

ScopedFileTimeBudgetForTesting::ScopedFileTimeBudgetForTesting(std::chrono::nanoseconds floor,
                                                               std::chrono::nanoseconds per_byte)
    : saved_floor_(g_floor_ns.exchange(floor.count())), saved_per_byte_(g_per_byte_ns.exchange(per_byte.count())) {}

ScopedFileTimeBudgetForTesting::~ScopedFileTimeBudgetForTesting() {
    g_floor_ns.store(saved_floor_.count());
    g_per_byte_ns.store(saved_per_byte_.count());
}

ScopedFileMemoryBudgetForTesting::ScopedFileMemoryBudgetForTesting(std::uint64_t branch_copies_floor,
                                                                   std::int64_t bytes_floor)
    : saved_copies_floor_(g_copies_floor.exchange(branch_copies_floor)),
      saved_bytes_floor_(g_memory_floor.exchange(bytes_floor)) {}

ScopedFileMemoryBudgetForTesting::~ScopedFileMemoryBudgetForTesting() {
    g_copies_floor.store(saved_copies_floor_);
    g_memory_floor.store(saved_bytes_floor_);
}

LargeTextAdmission::LargeTextAdmission(std::size_t text_bytes) {
    if (text_bytes < kLargeTextBytes) return;
    // A text larger than the whole allowance waits until it is alone.
    const std::size_t share = std::min(text_bytes, kLargeTextsInFlight);
    std::unique_lock lock(g_mutex);
    g_freed.wait(lock, [&] { return g_in_flight == 0 || g_in_flight + share <= kLargeTextsInFlight; });
    g_in_flight += share;
    t_held += share;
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
        t_held -= held_;
    }
    g_freed.notify_all();
}

}  // namespace tarvelline::parser
