/*
 * Creates a close-on-exec pipe, then copies any end below `lowest` to the lowest free descriptor
 * at or above it with F_DUPFD_CLOEXEC; the outputs are set only once every step succeeds.
 */
#include "system/pipe_above.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tarvelline::system {

int pipe_above(int lowest, UniqueFd& read_end, UniqueFd& write_end) {
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0) return errno;
    UniqueFd ends[2] = {UniqueFd(raw[0]), UniqueFd(raw[1])};
    for (UniqueFd& end : ends) {
        if (end.get() >= lowest) continue;
        const int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, lowest);
        if (moved < 0) return errno;
        end = UniqueFd(moved);
    }
    read_end = std::move(ends[0]);
    write_end = std::move(ends[1]);
    return 0;
}

}  // namespace tarvelline::system
