#include "git/caller_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "git/child_group.hpp"
#include "git/interruption.hpp"
#include "system/fork_guard.hpp"
#include "system/pipe_above.hpp"
#include "system/unique_fd.hpp"

namespace tarvelline::git {
namespace {

using system::UniqueFd;

constexpr const char* kMarkName = "TARVELLINE_GIT_OWNER";

// Run by /bin/sh with the mark as $1 and the read end of the pipe as fd 3. The
// watcher proper runs in the background, so that the shell this process starts
// exits at once and the watcher is not this process's child (nothing here waits
// for it). Once the pipe reaches end of file (this process has ended: a line
// written into the pipe is only read past), it kills the group and the process itself of
// each process whose environment holds the mark (the process alone when the
// group it reads is none to kill), and looks again until it finds none (a
// process may have started one more just before it ended).
// Signals from a terminal do not reach it: its session has none.
constexpr const char* kWatchScript = R"(trap '' HUP INT QUIT TSTP TTIN TTOU
(
  while read -r _; do :; done <&3
  exec 3<&-
  looks=0
  while [ "$looks" -lt 20 ]; do
    found=
    for f in $(grep -lzxF -e "$1" /proc/[0-9]*/environ 2>/dev/null); do
      p=${f#/proc/}
      p=${p%/environ}
      read -r stat < "/proc/$p/stat" || continue
      set -- "$1" ${stat##*) }
      case $4 in
        ''|*[!0-9]*|0|1) kill -s KILL "$p" ;;
        *) kill -s KILL -- "-$4" "$p" ;;
      esac
      found=1
    done
    [ -n "$found" ] || exit 0
    looks=$((looks + 1))
  done
) 3<&3 &
)";

enum class Phase : std::uint8_t { None, Starting, Armed, Failed };

// What this process knows of its watcher. Read and changed only inside a
// ForkGuard, under `mutex`: a fork never finds the mutex held, and the forked
// child's hook may set it afresh.
struct WatcherState {
    std::mutex mutex;
    Phase phase = Phase::None;
    int write_end = -1;  // the pipe's write end, while Starting or Armed
    dev_t device = 0;    // and which file it is, so that a descriptor the program
    ino_t inode = 0;     // has closed and opened again is left alone
    std::string mark;    // while Starting or Armed
    pid_t shell = -1;    // the shell that starts it, while Starting
    bool hooked = false;
};
WatcherState* const g_state = new WatcherState();  // never destroyed: threads may outlive exit

bool holds_the_pipe(const WatcherState& state) {
    struct stat st {};
    return state.write_end >= 0 && ::fstat(state.write_end, &st) == 0 && st.st_dev == state.device &&
           st.st_ino == state.inode;
}

// Whether the watcher still reads the pipe: its write end reports an error
// once no read end is left.
bool still_read(const WatcherState& state) {
    pollfd poll{state.write_end, 0, 0};
    return ::poll(&poll, 1, 0) < 0 || (poll.revents & POLLERR) == 0;
}

// Lets go of the pipe, closing the write end when it is still ours.
void let_go(WatcherState& state, Phase next) {
    if (holds_the_pipe(state)) ::close(state.write_end);
    state.write_end = -1;
    state.mark.clear();
    state.shell = -1;
    state.phase = next;
}

// A forked child does not hold its parent's pipe, or the parent's watcher would
// wait for the child as well; the child starts a watcher of its own.
void forget_in_forked_child() { let_go(*g_state, Phase::None); }

void nothing() {}

// Starts the shell that starts the watcher, with a new mark, and records the
// pipe; the shell's pid, or -1 when it could not start.
pid_t spawn_watcher(WatcherState& state) {
    // Both ends above 9: the dup2 to 3 in the shell never finds the read end
    // already there (a dup2 onto itself would keep close-on-exec).
    UniqueFd read_end;
    UniqueFd write_end;
    struct stat st {};
    if (system::pipe_above(10, read_end, write_end) != 0 || ::fstat(write_end.get(), &st) != 0) return -1;

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::string mark = std::string(kMarkName) + "=" + std::to_string(::getpid()) + "." +
                       std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    int error = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, read_end.get(), 3);
    if (error == 0) error = ::posix_spawnattr_setsigdefault(&attr, &all);
    if (error == 0) error = ::posix_spawnattr_setsigmask(&attr, &none);
    // A session of its own: a kill of this process's group, or a hang-up of its
    // terminal, does not reach the watcher.
    if (error == 0)
        error = ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string argv0 = "sh";
    const std::string dash_c = "-c";
    char* argv[] = {const_cast<char*>(argv0.c_str()), const_cast<char*>(dash_c.c_str()),
                    const_cast<char*>(kWatchScript), const_cast<char*>(argv0.c_str()),
                    const_cast<char*>(mark.c_str()), nullptr};
    std::string path = "PATH=/usr/bin:/bin";
    char* env[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (error == 0) error = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, env);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (error != 0) return -1;
    state.write_end = write_end.release();
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.mark = std::move(mark);
    state.shell = pid;
    state.phase = Phase::Starting;
    return pid;
}

// How long a start may wait, and whether its caller wants to stop (asked as a
// git run asks it).
struct StartWatch {
    std::chrono::steady_clock::time_point until;
    Interruption* interruption;

    std::chrono::steady_clock::time_point deadline() const { return until; }
    bool interrupted() const { return interruption && interruption->requested(); }
};

// Waits for the shell `pid` to leave the watcher running, and arms it or lets
// go of it. Outside any ForkGuard: asking the interruption may take the
// interpreter's lock, which a thread that forks holds while the fork waits for
// the ForkGuards to end.
std::string finish_start(pid_t pid, const StartWatch& watch) {
    Stopped stopped = Stopped::No;
    bool ran = false;
    {
        // A shell still running at the deadline or interruption ends with all it
        // started (its session is its group).
        ChildGroup shell(pid);
        stopped = shell.exited_by(watch);
        int status = 0;
        ran = stopped == Stopped::No && shell.reap(status) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    WatcherState& state = *g_state;
    const system::ForkGuard guard;
    const std::lock_guard lock(state.mutex);
    // A child forked meanwhile (by a signal handler run while this thread asked
    // its interruption) has set its state afresh: not this start's to finish.
    if (state.phase != Phase::Starting || state.shell != pid) return {};
    if (ran) {
        state.phase = Phase::Armed;
        state.shell = -1;
        return state.mark;
    }
    // Only a shell that did not finish in time is final: a later call would wait
    // for one as long. A start that was interrupted or failed (for want of a
    // descriptor or a process, say) is tried again by the next call.
    let_go(state, stopped == Stopped::AtDeadline ? Phase::Failed : Phase::None);
    return {};
}

// What a call finds: the mark to use (empty when no watcher can run), or a
// shell of its own to wait for, or neither while another thread starts one.
struct Found {
    std::optional<std::string> mark;
    pid_t shell = -1;
};

Found look_or_start() {
    WatcherState& state = *g_state;
    const system::ForkGuard guard;
    const std::lock_guard lock(state.mutex);
    if (!state.hooked) {
        system::add_fork_hooks({nothing, nothing, forget_in_forked_child});
        state.hooked = true;
    }
    // The program closed the pipe or put another file in its place, or the
    // watcher was ended: that one is gone.
    if (state.phase == Phase::Armed && !(holds_the_pipe(state) && still_read(state))) let_go(state, Phase::None);
    switch (state.phase) {
        case Phase::Armed:
            return {state.mark};
        case Phase::Failed:
            return {std::string()};
        case Phase::Starting:
            return {};
        case Phase::None:
            break;
    }
    const pid_t shell = spawn_watcher(state);
    if (shell < 0) {
        // No pipe or no shell (no descriptor or process to spare): this call goes
        // on without a watcher, the next one tries again.
        let_go(state, Phase::None);
        return {std::string()};
    }
    return {std::nullopt, shell};
}

}  // namespace

std::string caller_mark() {
    const StartWatch watch{std::chrono::steady_clock::now() + kWatcherStartLimit, current_interruption()};
    while (true) {
        Found found = look_or_start();
        if (found.mark) return *std::move(found.mark);
        if (found.shell > 0) return finish_start(found.shell, watch);
        // Another thread starts one: wait for it, as long as a start may take.
        if (watch.interrupted() || std::chrono::steady_clock::now() >= watch.deadline()) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tarvelline::git
