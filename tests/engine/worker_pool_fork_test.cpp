// A process forked while other threads use the worker pool: the child's own
// pool work finishes, on the child's one thread, with the same results.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "system/worker_pool.hpp"

namespace tarvelline {
namespace {

// One round of each kind of pool work, entering and leaving the pool many
// times; the result does not depend on the number of threads. Calls are
// qualified: argument-dependent lookup would find the pool's own functions.
std::uint64_t pool_round() {
    std::vector<std::uint64_t> values(3000);
    system::parallel_for(std::size_t{0}, values.size(),
                         [&](std::size_t i) { values[i] = (i * 2654435761u) % 1000003; });
    system::parallel_sort(values.begin(), values.end(), std::less<>());
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) sum = sum * 31 + values[i];

    std::atomic<std::uint64_t> fed{0};
    const std::vector<std::uint32_t> seed{0, 0};
    const auto feed = [&](std::uint32_t depth, system::Feeder<std::uint32_t>& feeder) {
        fed += depth + 1;
        if (depth < 7) {
            feeder.add(depth + 1);
            feeder.add(depth + 1);
        }
    };
    system::parallel_for_each(seed.begin(), seed.end(), feed);

    std::vector<std::uint64_t> blocks(64);
    system::PerThread<std::vector<std::uint64_t>> scratch;
    const tbb::blocked_range<std::size_t> all_blocks(0, blocks.size(), 1);
    system::parallel_for(all_blocks, [&](const tbb::blocked_range<std::size_t>& r) {
        std::vector<std::uint64_t>& mine = scratch.local();
        for (std::size_t b = r.begin(); b != r.end(); ++b) {
            mine.assign(b + 1, b);
            for (std::uint64_t v : mine) blocks[b] += v;
        }
    });

    std::uint64_t left = 0, right = 0, side = 0;
    system::parallel_invoke([&] { left = blocks[3]; }, [&] { right = blocks[60]; });
    system::isolate([&] {
        system::TaskGroup group;
        group.run([&] { side = left + right; });
        group.wait();
    });
    return sum ^ (fed.load() << 20) ^ (side << 40);
}

std::size_t thread_count() {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// Waits up to `limit` for `child`; kills it and returns -1 when it has not ended.
int wait_for(pid_t child, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

TEST(WorkerPoolAcrossFork, AChildForkedWhileThreadsUseThePoolFinishesItsOwnWork) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is not fork-safe";
#endif
    const std::uint64_t expected = pool_round();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong_in_parent{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            while (!stop) wrong_in_parent += pool_round() != expected;
        });
    }
    int hung = 0;
    int wrong = 0;
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500 + (i % 7) * 300));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool same = pool_round() == expected && pool_round() == expected;
            // The work ran on this thread alone: the parent's pool is not the child's.
            ::_exit(same && thread_count() == 1 ? 0 : 1);
        }
        const int code = wait_for(child, std::chrono::seconds(5));
        hung += code == -1;
        wrong += code > 0;
    }
    stop = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrong_in_parent, 0);
}

// Off the pool a task group runs each function at once, skips those after a
// fault and passes the fault on at wait(), as the pool's group does.
TEST(WorkerPoolAcrossFork, AChildsTaskGroupPassesOnTheFirstFault) {
    (void)pool_round();  // the pool has started: a child runs its work itself
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int ran = 0;
        system::TaskGroup group;
        group.run([&] { ++ran; });
        group.run([&] { throw std::runtime_error("first"); });
        group.run([&] { ++ran; });
        bool passed_on = false;
        try {
            group.wait();
        } catch (const std::runtime_error& fault) {
            passed_on = std::string(fault.what()) == "first";
        }
        ::_exit(passed_on && ran == 1 && system::pool_concurrency() == 1 ? 0 : 1);
    }
    EXPECT_EQ(wait_for(child, std::chrono::seconds(5)), 0);
}

}  // namespace
}  // namespace tarvelline
