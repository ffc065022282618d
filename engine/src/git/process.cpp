#include "git/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "git/caller_watch.hpp"
#include "git/child_group.hpp"
#include "git/interruption.hpp"
#include "system/pipe_above.hpp"
#include "system/unique_fd.hpp"

extern char** environ;

namespace tarvelline::git {
namespace {

using system::UniqueFd;

// Resolves `name` the way a shell does, against the directories of PATH in the
// calling process's own working directory. Resolving here rather than in the child
// matters: the child changes into the repository first, and a relative or empty PATH
// entry there would run a program that the repository itself provides.
int find_on_path(std::string_view name, std::string& found) {
    std::string search;
    if (const char* env = std::getenv("PATH")) {
        search = env;
    } else {
        const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
        search.assign(n > 0 ? n - 1 : 0, '\0');
        if (n > 0) ::confstr(_CS_PATH, search.data(), n);
    }

    std::string cwd;
    int error = ENOENT;
    std::size_t pos = 0;
    while (pos <= search.size()) {
        std::size_t end = search.find(':', pos);
        if (end == std::string::npos) end = search.size();
        // An empty entry means the current directory.
        std::string dir = end > pos ? search.substr(pos, end - pos) : std::string(".");
        pos = end + 1;
        if (dir.front() != '/') {
            if (cwd.empty()) {
                std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
                if (!here) continue;
                cwd = here.get();
            }
            dir = std::string(cwd).append("/").append(dir);
        }
        std::string candidate = dir + "/" + std::string(name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) != 0) {
            if (errno == EACCES) error = EACCES;
            continue;
        }
        if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) != 0) {
            error = EACCES;
            continue;
        }
        found = std::move(candidate);
        return 0;
    }
    return error;
}

using Clock = std::chrono::steady_clock;

// Lowers the child's data limit to `limit` (never above what this process may
// have: raising a hard limit takes a privilege).
int limit_data(pid_t pid, std::uint64_t limit) {
    struct rlimit own {};
    if (::getrlimit(RLIMIT_DATA, &own) != 0) return errno;
    const rlim_t wanted = static_cast<rlim_t>(limit);
    const struct rlimit child {std::min(own.rlim_cur, wanted), std::min(own.rlim_max, wanted)};
    if (::prlimit(pid, RLIMIT_DATA, &child, nullptr) != 0 && errno != ESRCH) return errno;
    return 0;
}

// Whether `env` preloads a sanitizer's runtime (as a sanitized build's test runs
// do): that runtime reserves terabytes of shadow address space as the child
// starts, which any data limit refuses, so such a child keeps our own limit.
bool preloads_sanitizer(const std::vector<char*>& env) {
    constexpr std::string_view kPreload = "LD_PRELOAD=";
    for (const char* entry : env) {
        if (entry == nullptr) break;
        const std::string_view text(entry);
        if (!text.starts_with(kPreload)) continue;
        const std::string_view libraries = text.substr(kPreload.size());
        for (const std::string_view runtime : {"libasan", "libhwasan", "libmsan", "libtsan"}) {
            if (libraries.find(runtime) != std::string_view::npos) return true;
        }
        return false;
    }
    return false;
}

// The processor time, in clock ticks, that the processes of group `group` have
// used, with what the children they reaped used; nothing when /proc cannot be
// read.
std::optional<std::uint64_t> group_cpu_ticks(pid_t group) {
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> proc(::opendir("/proc"));
    if (!proc) return std::nullopt;
    std::uint64_t total = 0;
    char text[1024];
    while (const dirent* entry = ::readdir(proc.get())) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) continue;
        const ssize_t n = ::read(fd.get(), text, sizeof text - 1);
        if (n <= 0) continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything, up to the last ')'.
        const std::string_view stat(text, static_cast<std::size_t>(n));
        const std::size_t close = stat.rfind(')');
        if (close == std::string_view::npos) continue;
        std::uint64_t fields[15] = {};  // fields 3 to 17: state ... utime stime cutime cstime
        std::size_t count = 0;
        for (std::size_t pos = close + 2; pos < stat.size() && count < 15; ++count) {
            std::size_t end = stat.find(' ', pos);
            if (end == std::string_view::npos) end = stat.size();
            for (std::size_t i = pos; i < end && count > 0; ++i) {
                if (stat[i] >= '0' && stat[i] <= '9') fields[count] = fields[count] * 10 + (stat[i] - '0');
            }
            pos = end + 1;
        }
        if (count == 15 && fields[2] == static_cast<std::uint64_t>(group))
            total += fields[11] + fields[12] + fields[13] + fields[14];
    }
    return total;
}

// When a run must stop: at its deadline, once its group has been idle for the
// idle limit, or when its caller's interruption is raised.
class Watch {
public:
    Watch(pid_t group, const ChildLimits& limits, Clock::time_point started, Interruption* interruption)
        : interruption_(interruption),
          group_(group),
          deadline_(started + limits.deadline),
          idle_limit_(limits.idle_limit),
          interval_(std::min<Clock::duration>(limits.idle_limit / 2, std::chrono::seconds(2))),
          last_work_(started),
          next_look_(started + interval_) {}

    Clock::time_point deadline() const { return deadline_; }

    // Milliseconds until the next look, for poll.
    int wait_ms() const {
        const auto until = std::min(deadline_, next_look_);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        const long long most = interruption_ ? kInterruptPoll.count() : 60000;
        return static_cast<int>(std::clamp<long long>(left, 0, most));
    }

    bool interrupted() const { return interruption_ && interruption_->requested(); }

    // Whether the run must stop now, and why.
    Stopped look() {
        if (interrupted()) return Stopped::Interrupted;
        const auto now = Clock::now();
        if (now >= deadline_) return Stopped::AtDeadline;
        if (now < next_look_) return Stopped::No;
        next_look_ = now + interval_;
        const auto ticks = group_cpu_ticks(group_);
        if (ticks && *ticks != last_ticks_) {
            last_ticks_ = *ticks;
            last_work_ = now;
        }
        return now - last_work_ >= idle_limit_ ? Stopped::Idle : Stopped::No;
    }

private:
    Interruption* interruption_;
    pid_t group_;
    Clock::time_point deadline_;
    Clock::duration idle_limit_;
    Clock::duration interval_;
    Clock::time_point last_work_;
    Clock::time_point next_look_;
    std::uint64_t last_ticks_ = ~std::uint64_t{0};  // none read yet
};

// Reads both pipes to their end, whichever has data first, so that git never blocks on
// a full pipe while we wait on the other one. Stops when `watch` says so, with the
// reason in `stopped`.
int drain(UniqueFd& out_fd, UniqueFd& err_fd, std::string& out, std::string& err, Watch& watch,
          Stopped& stopped) {
    std::array<pollfd, 2> polls{{{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    std::array<UniqueFd*, 2> owners{&out_fd, &err_fd};
    std::unique_ptr<char[]> buffer(new char[65536]);
    int open = 2;
    while (open > 0) {
        if ((stopped = watch.look()) != Stopped::No) return 0;
        const int ready = ::poll(polls.data(), polls.size(), watch.wait_ms());
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (polls[i].fd < 0 || polls[i].revents == 0) continue;
            if (polls[i].revents & POLLNVAL) return EBADF;
            const ssize_t n = ::read(polls[i].fd, buffer.get(), 65536);
            if (n > 0) {
                sinks[i]->append(buffer.get(), static_cast<std::size_t>(n));
            } else if (n == 0) {
                owners[i]->reset();
                polls[i].fd = -1;
                --open;
            } else if (errno != EINTR && errno != EAGAIN) {
                return errno;
            }
        }
    }
    return 0;
}

// The environment of the child: ours, with `overrides` ("NAME=value") in place of
// the variables they name, and without those that a bare "NAME" names.
std::vector<char*> child_environment(const std::vector<std::string>& overrides) {
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || (o.starts_with(name) && (o.size() == name.size() || o[name.size()] == '='));
        if (!replaced) env.push_back(*entry);
    }
    for (const std::string& o : overrides) {
        if (o.find('=') != std::string::npos) env.push_back(const_cast<char*>(o.c_str()));
    }
    env.push_back(nullptr);
    return env;
}

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }

    int prepare(const std::string& directory, int out_fd, int err_fd) {
        if (int e = ::posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str())) return e;
        if (int e = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, out_fd, 1)) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions_, err_fd, 2)) return e;
        // Python ignores SIGPIPE, and an ignored signal survives exec: give git the
        // default so that it stops quietly when a reader goes away.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        if (int e = ::posix_spawnattr_setsigdefault(&attr_, &defaults)) return e;
        // A group of its own, which git's own children join, so that all of them
        // can be ended together.
        if (int e = ::posix_spawnattr_setpgroup(&attr_, 0)) return e;
        return ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

std::string os_error_text(int error_number) {
    char buffer[256];
    const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

CapturedRun run_captured(std::string_view program, const std::vector<std::string>& args,
                         const std::string& directory, const ChildLimits& limits,
                         const std::vector<std::string>& environment_overrides) {
    CapturedRun run;
    Interruption* const interruption = current_interruption();
    std::vector<std::string> overrides = environment_overrides;
    // Starting the watcher may wait, and answers the interruption meanwhile.
    if (!(interruption && interruption->raised())) {
        if (std::string mark = caller_mark(); !mark.empty()) overrides.push_back(std::move(mark));
    }
    if (interruption && interruption->raised()) {
        run.stopped = Stopped::Interrupted;
        return run;
    }
    std::string executable;
    if ((run.error_number = find_on_path(program, executable)) != 0) return run;

    UniqueFd out_read, out_write, err_read, err_write;
    // Above the standard descriptors, so the dup2 into the child's stdout and
    // stderr never lands on one of them.
    if ((run.error_number = system::pipe_above(3, out_read, out_write)) != 0) return run;
    if ((run.error_number = system::pipe_above(3, err_read, err_write)) != 0) return run;

    SpawnSetup setup;
    if ((run.error_number = setup.prepare(directory, out_write.get(), err_write.get())) != 0) return run;

    const std::string argv0(program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env = child_environment(overrides);

    const Clock::time_point started = Clock::now();
    pid_t pid = -1;
    run.error_number = ::posix_spawn(&pid, executable.c_str(), setup.actions(), setup.attr(), argv.data(), env.data());
    if (run.error_number != 0) return run;
    ChildGroup child(pid);
    if (!preloads_sanitizer(env) && (run.error_number = limit_data(pid, limits.data_limit)) != 0) return run;

    // Our copies of the write ends must go, or the reads below never see end of file.
    out_write.reset();
    err_write.reset();
    Watch watch(pid, limits, started, interruption);
    const int read_error = drain(out_read, err_read, run.output.out, run.output.err, watch, run.stopped);
    if (read_error == 0 && run.stopped == Stopped::No) run.stopped = child.exited_by(watch);
    child.end_group();
    out_read.reset();
    err_read.reset();
    int status = 0;
    const int wait_error = child.reap(status);
    if (run.stopped != Stopped::No || read_error != 0 || wait_error != 0) {
        run.error_number = run.stopped != Stopped::No ? 0 : read_error != 0 ? read_error : wait_error;
        run.output = {};
        return run;
    }
    if (WIFEXITED(status)) run.output.exit_code = WEXITSTATUS(status);
    run.output.succeeded = run.output.exit_code == 0;
    return run;
}

}  // namespace tarvelline::git
