#pragma once
#include <Python.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarvelline::py {

// What engine work run without the interpreter lock ended with: its value, or
// what it threw, kept until the lock is held again.
template <class T>
class UnlockedOutcome {
    static_assert(!std::is_reference_v<T>, "work run without the lock returns a value");

public:
    // Runs `work`. The unwind that ends a thread (see without_interpreter_lock)
    // is no outcome: it is no C++ exception, has no exception_ptr, and passes on.
    template <class Work>
    explicit UnlockedOutcome(Work&& work) {
        try {
            if constexpr (std::is_void_v<T>) {
                std::forward<Work>(work)();
            } else {
                value_.emplace(std::forward<Work>(work)());
            }
        } catch (...) {
            thrown_ = std::current_exception();
            if (!thrown_) throw;
        }
    }

    // The value, or what the work threw, thrown again.
    T take() {
        if (thrown_) std::rethrow_exception(thrown_);
        if constexpr (!std::is_void_v<T>) return std::move(*value_);
    }

private:
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value_{};
    std::exception_ptr thrown_;
};

// Runs engine work with the interpreter lock released, so other Python threads
// keep running during a long call. The work must not touch any Python object:
// convert arguments before, build results after. Whatever the work returns or
// throws passes through once the lock is held again.
//
// Once the interpreter has begun to finalise, asking for the lock back ends the
// thread instead (a daemon thread when the program exits): the C library
// unwinds its stack with a forced unwind that has to reach the thread's start.
// So the lock is asked for on the ordinary way out, never from a destructor (a
// destructor may not throw, and the thread would abort); every frame on the way
// out lets that unwind pass (it is no C++ exception, and a catch-all rethrows
// what has no exception_ptr, see guarded_call); and since the lock is not held
// then, nothing on that way may touch a Python object: the caller owns no
// object reference across this call.
template <class Work>
auto without_interpreter_lock(Work&& work) {
    PyThreadState* const thread = PyEval_SaveThread();
    UnlockedOutcome<std::invoke_result_t<Work>> outcome(std::forward<Work>(work));
    PyEval_RestoreThread(thread);
    return outcome.take();
}

}  // namespace tarvelline::py
