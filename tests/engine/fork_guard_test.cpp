// A forked child has only the forking thread: what other threads were doing
// at the fork must not leave it waiting for ever.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "parser/work_budget.hpp"
#include "system/fork_guard.hpp"

using namespace std::chrono_literals;
using tarvelline::system::ProcessValue;

namespace {

// Forks; the child runs `check` under a 10-second alarm and exits with 0 when
// it holds. True when the child did.
bool child_succeeds(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A fork waits for a value another thread is building, so the child has it
// whole (a function-local static's guard would leave the child waiting).
TEST(ForkGuard, AForkWaitsForAValueBeingBuiltAndTheChildHasIt) {
    static ProcessValue<int> value;
    std::atomic<bool> building{false};
    std::thread builder([&] {
        value.get([&] {
            building = true;
            std::this_thread::sleep_for(300ms);
            return 42;
        });
    });
    while (!building) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(child_succeeds([] { return value.get([] { return 0; }) == 42; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    builder.join();
}

// A child keeps the values built before the fork, but builds its own copy of
// those whose use locks inside them (regular expressions).
TEST(ForkGuard, AChildRebuildsOnlyTheValuesMarkedSo) {
    static ProcessValue<int> kept;
    static ProcessValue<int, tarvelline::system::InChild::Rebuilt> rebuilt;
    ASSERT_EQ(kept.get([] { return 1; }), 1);
    ASSERT_EQ(rebuilt.get([] { return 1; }), 1);
    EXPECT_TRUE(child_succeeds([] { return kept.get([] { return 2; }) == 1 && rebuilt.get([] { return 2; }) == 2; }));
    EXPECT_EQ(rebuilt.get([] { return 3; }), 1);  // the parent's stays
}

// Large texts that other threads were parsing at the fork hold no share of
// the allowance in the child.
TEST(ForkGuard, LargeTextsOfOtherThreadsHoldNothingBackInTheChild) {
    using namespace tarvelline::parser;
    std::atomic<bool> admitted{false};
    std::atomic<bool> done{false};
    std::thread parsing([&] {
        const LargeTextAdmission whole(kLargeTextsInFlight);
        admitted = true;
        while (!done) std::this_thread::sleep_for(1ms);
    });
    while (!admitted) std::this_thread::yield();
    EXPECT_TRUE(child_succeeds([] {
        const LargeTextAdmission one(kLargeTextBytes * 2);
        return true;
    }));
    done = true;
    parsing.join();
}
