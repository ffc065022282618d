#pragma once
#include <Python.h>

#include <exception>

#include "frame/errors.hpp"

namespace tarvelline::py {

// Bookkeeping around one call from Python: nested entry count and the
// reference releases that other threads left for the next call.
class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

// Asks for a reference to be released by whichever thread next enters a call
// (for code that finds itself holding a reference without the interpreter lock).
void release_later(PyObject* object);

// Sets the current Python error for whatever a body threw.
void set_error_from_current_exception() noexcept;

// Every entry point runs its body through this: the body returns an owned
// reference, or throws one of the errors of errors.hpp; nothing else escapes
// but the unwind that ends a thread whose interpreter is finalising (see
// without_interpreter_lock), which passes through untouched.
template <class Body>
PyObject* guarded_call(Body&& body) {
    CallScope scope;
    try {
        Ref result = body();
        return result.release();
    } catch (...) {
        if (!std::current_exception()) throw;  // no C++ exception: the unwind that ends the thread
        set_error_from_current_exception();
        return nullptr;
    }
}

}  // namespace tarvelline::py
