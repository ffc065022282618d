#include "git/caller_watch.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "system/fork_guard.hpp"
#include "system/unique_fd.hpp"

namespace tarvelline::git {
namespace {

using system::UniqueFd;

constexpr const char* kMarkName = "TARVELLINE_GIT_OWNER";

// Run by /bin/sh with the mark as $1 and the read end of the pipe as fd 3. The
// watcher proper runs in the background, so that the shell this process starts
// exits at once and the watcher is not this process's child (nothing here waits
// for it). Once the pipe ends, it kills the group and the process itself of
// each process whose environment holds the mark (the process alone when the
// group it reads is none to kill), and looks again until it finds none (a
// process may have started one more just before it ended).
// Signals from a terminal do not reach it: its session has none.
constexpr const char* kWatchScript = R"(trap '' HUP INT QUIT TSTP TTIN TTOU
(
  read -r _ <&3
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

// The write end of the watcher's pipe (-1 when none), and which file it is, so
// that a descriptor the program has closed and opened again is left alone.
std::atomic<int> g_write_end{-1};
std::atomic<dev_t> g_write_end_device{0};
std::atomic<ino_t> g_write_end_inode{0};

// A forked child does not hold its parent's pipe, or the parent's watcher would
// wait for the child as well; the child starts a watcher of its own.
void close_in_forked_child() {
    const int fd = g_write_end.exchange(-1);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    if (st.st_dev == g_write_end_device.load() && st.st_ino == g_write_end_inode.load()) ::close(fd);
}

void nothing() {}

// A descriptor above 9 for `fd`, so that the dup2 to 3 in the shell never finds
// it already there (a dup2 onto itself would keep close-on-exec).
int high_copy(UniqueFd& fd) {
    if (fd.get() > 9) return 0;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 10);
    if (moved < 0) return errno;
    fd = UniqueFd(moved);
    return 0;
}

// Starts the watcher and gives the mark; empty when it could not start.
std::string start_watcher() {
    static bool hooked = false;  // built inside a ForkGuard: one thread at a time
    if (!hooked) {
        system::add_fork_hooks({nothing, nothing, close_in_forked_child});
        hooked = true;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    if (high_copy(read_end) != 0) return {};

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const std::string mark = std::string(kMarkName) + "=" + std::to_string(::getpid()) + "." +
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
    if (error != 0) return {};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    struct stat st {};
    if (::fstat(write_end.get(), &st) != 0) return {};
    g_write_end_device.store(st.st_dev);
    g_write_end_inode.store(st.st_ino);
    g_write_end.store(write_end.release());
    return mark;
}

}  // namespace

const std::string& caller_mark() {
    static system::ProcessValue<const std::string, system::InChild::Rebuilt> mark;
    return mark.get(start_watcher);
}

}  // namespace tarvelline::git
