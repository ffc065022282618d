#pragma once
#include <chrono>
#include <string>

namespace tarvelline::git {

// How long a git call waits for /bin/sh to start the watcher before it goes on
// without one. The shell exits as soon as the watcher runs in the background,
// within milliseconds; only a shell that hangs (a wrapper, a stalled file
// system) takes longer.
inline constexpr std::chrono::seconds kWatcherStartLimit{2};

// The environment entry ("NAME=value") that marks a git child as this process's.
// Git passes its environment on, so everything the child starts carries it too.
// A call that finds no watcher of this process starts one, with a mark of its
// own: the first call, the first in a forked child, and the first after the
// program closed the watcher's pipe, put another file in its place or the
// watcher was ended. The watcher is a shell of its own session, which waits for
// end of file on a pipe whose write end only this process holds (above the
// standard descriptors, closed on exec and in forked children); what is
// written into the pipe does not move it. It reaches end of file when this
// process has ended, however it ended (SIGKILL included), and then ends the
// process group of every process that carries the mark, until none is left.
// The watcher does not wait on any of this process's threads, and a git child
// started from a thread that has since ended is kept.
// Starting waits for the shell at most kWatcherStartLimit, asking the calling
// thread's interruption (current_interruption) meanwhile, as a git run does;
// calls on other threads meanwhile wait for that start. Empty when no watcher
// runs: the children then go unmarked. When the shell did not finish within
// kWatcherStartLimit, later calls of this process do not try again; when the
// start failed otherwise (no descriptor or process to spare; both ends of the
// pipe sit at 10 or above, which a descriptor limit of 11 or less forbids) or
// its wait was interrupted, the next call does.
std::string caller_mark();

}  // namespace tarvelline::git
