#pragma once
#include <Python.h>

#include <utility>

namespace tarvelline::py {

// Runs engine work with the interpreter lock released, so other Python threads
// keep running during a long call. The work must not touch any Python object:
// convert arguments before, build results after. Whatever the work returns or
// throws passes through once the lock is held again.
template <class Work>
decltype(auto) without_interpreter_lock(Work&& work) {
    struct Reacquire {
        PyThreadState* state;
        ~Reacquire() { PyEval_RestoreThread(state); }
    } reacquire{PyEval_SaveThread()};
    return std::forward<Work>(work)();
}

}  // namespace tarvelline::py
