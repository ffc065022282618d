#pragma once
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "git/process.hpp"

namespace tarvelline::git {

// A child that leads a process group of its own, and that group. On every path
// out of its scope, exceptions included, the group is ended and the child
// reaped, so that no hung child is ever waited on without a deadline.
class ChildGroup {
public:
    explicit ChildGroup(pid_t pid) : pid_(pid) {}
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;
    ~ChildGroup();

    // Ends every process of the group. The group id stays reserved until the
    // child is reaped, so this never reaches an unrelated process.
    void end_group() const;

    // Waits until the child has exited, without reaping it (Stopped::No), or
    // until `watch` (with `deadline()` and `interrupted()`) reaches its deadline
    // or is interrupted.
    template <class Watch>
    Stopped exited_by(Watch& watch) const {
        using Clock = std::chrono::steady_clock;
        auto pause = std::chrono::microseconds(50);
        while (true) {
            siginfo_t info{};
            const int r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == 0 && info.si_pid == pid_) return Stopped::No;
            if (r != 0 && errno != EINTR) return Stopped::No;  // reap reports the error
            if (watch.interrupted()) return Stopped::Interrupted;
            const auto now = Clock::now();
            if (now >= watch.deadline()) return Stopped::AtDeadline;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, watch.deadline() - now));
            pause = std::min(pause * 2, std::chrono::microseconds(10000));
        }
    }

    // waitpid's errno, or 0 with the status filled in. The group is left as it
    // is: what the child started in it lives on.
    int reap(int& status);

private:
    pid_t pid_;
};

}  // namespace tarvelline::git
