#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace tarvelline::git {

// How often a git run that waits asks whether its caller wants it to stop.
inline constexpr std::chrono::milliseconds kInterruptPoll{50};

// A caller's wish to stop the git runs of one call early (an interrupt from the
// terminal, say). `check` is asked only on the thread that made the
// Interruption, since it may need a lock that only that thread may take (an
// interpreter's), and at most every kInterruptPoll while that thread waits on a
// git run or on another thread of the call. Once `check` has said yes, every git
// run of the call, on any thread, ends with its whole process group within
// kInterruptPoll, and no new one starts (see run_captured).
class Interruption {
public:
    explicit Interruption(std::function<bool()> check);
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Whether the call is to stop. On the thread that made it, asks `check` when
    // kInterruptPoll has passed since it last did (or since it was made);
    // elsewhere, only reads what `check` said.
    bool requested();
    // Whether `check` has said yes; never asks it.
    bool raised() const { return raised_.load(std::memory_order_acquire); }

private:
    std::function<bool()> check_;
    std::thread::id owner_;
    std::chrono::steady_clock::time_point next_check_;
    std::atomic<bool> raised_{false};
};

// Makes `interruption` (which may be null: none) the one of the git runs of this
// thread while the scope lasts.
class InterruptionScope {
public:
    explicit InterruptionScope(Interruption* interruption);
    ~InterruptionScope();
    InterruptionScope(const InterruptionScope&) = delete;
    InterruptionScope& operator=(const InterruptionScope&) = delete;

private:
    Interruption* previous_;
};

// The interruption of this thread's git runs; null when there is none.
Interruption* current_interruption();

// Runs `work` on a thread of its own (as std::async does) whose git runs answer
// to this thread's interruption.
template <class Work>
auto start_alongside(Work work) {
    return std::async(std::launch::async, [interruption = current_interruption(), work = std::move(work)]() mutable {
        const InterruptionScope scope(interruption);
        return work();
    });
}

// The result of `future`, waited for in steps of kInterruptPoll while this
// thread has an interruption, so that it keeps asking while another thread's
// git run is what the call waits for.
template <class T>
T wait_for_result(std::future<T>& future) {
    if (Interruption* interruption = current_interruption()) {
        while (future.wait_for(kInterruptPoll) != std::future_status::ready) interruption->requested();
    }
    return future.get();
}

}  // namespace tarvelline::git
