#pragma once
#include <Python.h>

#include <utility>

#include "frame/errors.hpp"
#include "frame/unlocked.hpp"
#include "git/interruption.hpp"

namespace tarvelline::py {

// As without_interpreter_lock, for engine work that runs git: while the work
// waits on git, this thread takes the lock back every git::kInterruptPoll to
// run the pending signal handlers (which Python runs on its main thread only;
// on another thread nothing is pending). When one raises, KeyboardInterrupt
// for Ctrl-C or whatever a handler of the caller's raises, every git run of
// the work ends with all it started, and the call raises that exception in
// place of the work's result.
template <class Work>
auto run_git_unlocked(Work&& work) {
    PyThreadState* const thread = PyThreadState_Get();
    bool interrupted = false;
    auto result = without_interpreter_lock([&] {
        // Taking the lock back here may end the thread as well, from inside a
        // git run: the run's child group is ended on the way out.
        git::Interruption interruption([&] {
            PyEval_RestoreThread(thread);
            interrupted = PyErr_CheckSignals() != 0;
            PyEval_SaveThread();
            return interrupted;
        });
        const git::InterruptionScope scope(&interruption);
        return std::forward<Work>(work)();
    });
    if (interrupted) throw ErrorAlreadySet{};
    return result;
}

}  // namespace tarvelline::py
