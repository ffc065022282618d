#include "git/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "system/unique_fd.hpp"

extern char** environ;

namespace tarvelline::git {
namespace {

using system::UniqueFd;

// A close-on-exec pipe whose ends are all above 2, so the dup2 into the child's
// stdout and stderr never lands on one of them.
int make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0) return errno;
    UniqueFd ends[2] = {UniqueFd(raw[0]), UniqueFd(raw[1])};
    for (UniqueFd& end : ends) {
        if (end.get() > 2) continue;
        const int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0) return errno;
        end = UniqueFd(moved);
    }
    read_end = std::move(ends[0]);
    write_end = std::move(ends[1]);
    return 0;
}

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

// Reaps the child on every path out of run_captured, exceptions included. Our read
// ends are closed first, so a child still writing gets SIGPIPE instead of blocking.
class Child {
public:
    Child(pid_t pid, UniqueFd& out_read, UniqueFd& err_read) : pid_(pid), out_read_(out_read), err_read_(err_read) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        int status = 0;
        if (pid_ > 0) wait(status);
    }

    // waitpid's errno, or 0 with the status filled in.
    int wait(int& status) {
        out_read_.reset();
        err_read_.reset();
        const pid_t pid = pid_;
        pid_ = -1;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

private:
    pid_t pid_;
    UniqueFd& out_read_;
    UniqueFd& err_read_;
};

// Reads both pipes to their end, whichever has data first, so that git never blocks on
// a full pipe while we wait on the other one.
int drain(UniqueFd& out_fd, UniqueFd& err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> polls{{{out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    std::array<UniqueFd*, 2> owners{&out_fd, &err_fd};
    std::unique_ptr<char[]> buffer(new char[65536]);
    int open = 2;
    while (open > 0) {
        if (::poll(polls.data(), polls.size(), -1) < 0) {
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
        return ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF);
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
                         const std::string& directory) {
    CapturedRun run;
    std::string executable;
    if ((run.error_number = find_on_path(program, executable)) != 0) return run;

    UniqueFd out_read, out_write, err_read, err_write;
    if ((run.error_number = make_pipe(out_read, out_write)) != 0) return run;
    if ((run.error_number = make_pipe(err_read, err_write)) != 0) return run;

    SpawnSetup setup;
    if ((run.error_number = setup.prepare(directory, out_write.get(), err_write.get())) != 0) return run;

    const std::string argv0(program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    run.error_number = ::posix_spawn(&pid, executable.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
    if (run.error_number != 0) return run;
    Child child(pid, out_read, err_read);

    // Our copies of the write ends must go, or the reads below never see end of file.
    out_write.reset();
    err_write.reset();
    const int read_error = drain(out_read, err_read, run.output.out, run.output.err);
    int status = 0;
    const int wait_error = child.wait(status);
    if (read_error != 0 || wait_error != 0) {
        run.error_number = read_error != 0 ? read_error : wait_error;
        run.output = {};
        return run;
    }
    if (WIFEXITED(status)) run.output.exit_code = WEXITSTATUS(status);
    run.output.succeeded = run.output.exit_code == 0;
    return run;
}

}  // namespace tarvelline::git
