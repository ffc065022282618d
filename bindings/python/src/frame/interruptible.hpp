#pragma once
#include <Python.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "frame/errors.hpp"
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
    std::optional<std::invoke_result_t<Work>> result;
    bool interrupted = false;
    {
        struct Reacquire {
            PyThreadState* state;
            ~Reacquire() { PyEval_RestoreThread(state); }
        } reacquire{PyEval_SaveThread()};
        git::Interruption interruption([&] {
            PyEval_RestoreThread(reacquire.state);
            interrupted = PyErr_CheckSignals() != 0;
            reacquire.state = PyEval_SaveThread();
            return interrupted;
        });
        const git::InterruptionScope scope(&interruption);
        result.emplace(std::forward<Work>(work)());
    }
    if (interrupted) throw ErrorAlreadySet{};
    return std::move(*result);
}

}  // namespace tarvelline::py
