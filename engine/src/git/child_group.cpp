/*
 * The destructor kills the whole group before reaping. reap clears pid_ before waiting, so a later
 * destructor does neither.
 */
#include "git/child_group.hpp"

#include <csignal>

namespace tarvelline::git {

ChildGroup::~ChildGroup() {
    if (pid_ <= 0) return;
    end_group();
    int status = 0;
    reap(status);
}

void ChildGroup::end_group() const { ::kill(-pid_, SIGKILL); }

int ChildGroup::reap(int& status) {
    const pid_t pid = pid_;
    pid_ = -1;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace tarvelline::git
