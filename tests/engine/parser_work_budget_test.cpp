// The per-file deadline counts the thread's processor time: time spent off
// the processor never uses it up, and time spent on it is noticed as soon as
// the budget is gone, however often the deadline is asked.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "parser/work_budget.hpp"

namespace tarvelline::parser {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds thread_cpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Burns processor time, asking the deadline between short stretches of work
// as the parser's callbacks do; returns the processor time used since `start`
// until it said the deadline had passed, or `limit` if it never did.
std::chrono::nanoseconds cpu_until_passed(FileDeadline& deadline, std::chrono::nanoseconds start,
                                          std::chrono::nanoseconds limit) {
    volatile unsigned sink = 0;
    while (thread_cpu() - start < limit) {
        for (unsigned i = 0; i < 2000; ++i) sink = sink + i;
        if (deadline.passed()) return thread_cpu() - start;
    }
    return limit;
}

TEST(FileDeadline, PassesOnceTheProcessorTimeIsSpent) {
    // Budgets: the floor alone, and the floor plus a per-byte share.
    struct Case {
        std::chrono::nanoseconds floor, per_byte;
        std::size_t bytes;
        std::chrono::nanoseconds budget;
    };
    for (const Case& c : {Case{60ms, 0ns, 1000, 60ms}, Case{20ms, 1000ns, 40000, 60ms}}) {
        const ScopedFileTimeBudgetForTesting scoped(c.floor, c.per_byte);
        // Read before the deadline takes its own reading, so that `used` spans
        // the whole budget: on a loaded machine the thread's processor time was
        // seen to leap by milliseconds between two reads with no work between
        // them, and a start read after the deadline's missed the leap and
        // found the budget short.
        const auto start = thread_cpu();
        FileDeadline deadline(c.bytes);
        const auto used = cpu_until_passed(deadline, start, 5s);
        EXPECT_GE(used, c.budget);
        EXPECT_LT(used, c.budget + 50ms);
    }
}

TEST(FileDeadline, TimeOffTheProcessorDoesNotCount) {
    const ScopedFileTimeBudgetForTesting scoped(80ms, 0ns);
    const auto start = thread_cpu();  // before the deadline's own reading, as above
    FileDeadline deadline(0);
    // Twice the budget goes by while the thread sleeps: the deadline is asked
    // both during and after, and still has the whole budget to give.
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(40ms);
        EXPECT_FALSE(deadline.passed());
    }
    const auto used = cpu_until_passed(deadline, start, 5s);
    EXPECT_GE(used, 80ms);
    EXPECT_LT(used, 130ms);
}

}  // namespace
}  // namespace tarvelline::parser
