#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "index/storage.hpp"
#include "system/fork_guard.hpp"

namespace tarvelline::index {
namespace {

// The descriptors of every StateLock alive in this process. The mutex is held
// across fork (the handlers below), so the list a child sees is complete and
// no descriptor is between being listed and being closed.
class HeldLockFds {
public:
    void add(int fd) {
        const std::lock_guard guard(mutex_);
        fds_.push_back(fd);
    }

    // Closes `fd` while it is still listed, so that no fork sees it closed
    // and listed, or open and unlisted.
    void close(int fd) {
        const std::lock_guard guard(mutex_);
        fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
        ::close(fd);
    }

    void before_fork() { mutex_.lock(); }
    void after_fork_in_parent() { mutex_.unlock(); }

    // The child has only the forking thread: every listed descriptor now
    // reads /dev/null, which drops the child's share of its lock. The numbers
    // stay taken, so a StateLock of the forking thread still closes its own.
    void after_fork_in_child() {
        for (const int fd : fds_) {
            const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null_fd < 0) continue;
            ::dup3(null_fd, fd, O_CLOEXEC);
            ::close(null_fd);
        }
        fds_.clear();
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    std::vector<int> fds_;
};

HeldLockFds* held_lock_fds = nullptr;  // set once, before the fork hooks that use it

HeldLockFds& held_locks() {
    static system::ProcessValue<HeldLockFds*> instance;
    return *instance.get([] {
        held_lock_fds = new HeldLockFds();  // never destroyed: threads may outlive exit
        system::add_fork_hooks({[] { held_lock_fds->before_fork(); }, [] { held_lock_fds->after_fork_in_parent(); },
                                [] { held_lock_fds->after_fork_in_child(); }});
        return held_lock_fds;
    });
}

}  // namespace

StateLock::StateLock(system::UniqueFd directory, system::UniqueFd lock_file)
    : directory_(std::move(directory)), lock_file_(std::move(lock_file)) {
    for (const system::UniqueFd* fd : {&directory_, &lock_file_}) {
        if (fd->valid()) held_locks().add(fd->get());
    }
}

StateLock& StateLock::operator=(StateLock&& other) noexcept {
    if (this != &other) {
        release();
        directory_ = std::move(other.directory_);
        lock_file_ = std::move(other.lock_file_);
    }
    return *this;
}

StateLock::~StateLock() { release(); }

bool StateLock::acquire(int operation) {
    const auto lock = [operation](const system::UniqueFd& fd) {
        while (::flock(fd.get(), operation) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    };
    if (!directory_.valid() || !lock(directory_)) {
        release();
        return false;
    }
    if (lock_file_.valid()) lock(lock_file_);
    return true;
}

void StateLock::release() noexcept {
    for (system::UniqueFd* fd : {&lock_file_, &directory_}) {
        if (fd->valid()) held_locks().close(fd->release());
    }
}

}  // namespace tarvelline::index
