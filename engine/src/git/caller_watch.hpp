#pragma once
#include <string>

namespace tarvelline::git {

// The environment entry ("NAME=value") that marks a git child as this process's.
// Git passes its environment on, so everything the child starts carries it too.
// On first use (in a forked child, again) a watcher starts: a shell of its own
// session, which waits for end of file on a pipe whose write end only this
// process holds, closed on exec and in forked children. It reaches end of file
// when this process has ended, however it ended (SIGKILL included), and then
// ends the process group of every process that carries the mark, until none is
// left. The watcher does not wait on any of this process's threads, and a git
// child started from a thread that has since ended is kept. Empty when the
// watcher cannot start: the children then go unmarked.
const std::string& caller_mark();

}  // namespace tarvelline::git
