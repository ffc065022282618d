#pragma once
#include <Python.h>

#include <stdexcept>
#include <string>

#include "frame/python_ref.hpp"

namespace tarvelline::py {

// How a body ends a call with a Python exception. Bodies throw these; the call
// guard turns them into the current Python error exactly once, on the way out.

// An exception to raise: its type (resolved lazily, so module-owned types such
// as TarvellineError are created on first use) and its one message argument.
struct PendingError {
    PyObject* (*type)();
    std::string message;
};

// The interpreter already holds the exception to report (a failed conversion,
// a failed dict insertion): pass it on unchanged.
struct ErrorAlreadySet {};

// An interpreter call that can only fail for exhausted memory failed: the guard
// passes the interpreter's error (MemoryError) on unchanged, and raises the
// fault exception only when the interpreter set none.
struct ApiFailure {};

// An internal fault that no input is meant to cause.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

PyObject* tarvelline_error_type();  // created once, kept for the process
PyObject* fault_error_type();       // derived from BaseException

inline PyObject* type_error() { return PyExc_TypeError; }
inline PyObject* value_error() { return PyExc_ValueError; }
inline PyObject* os_error() { return PyExc_OSError; }
inline PyObject* runtime_error() { return PyExc_RuntimeError; }
inline PyObject* not_implemented_error() { return PyExc_NotImplementedError; }

[[noreturn]] inline void raise(PyObject* (*type)(), std::string message) {
    throw PendingError{type, std::move(message)};
}
[[noreturn]] inline void raise_tarvelline_error(std::string message) {
    raise(tarvelline_error_type, std::move(message));
}
[[noreturn]] inline void raise_os_error(std::string message) { raise(os_error, std::move(message)); }

// Result of an interpreter call that only fails for exhausted memory.
inline Ref checked(PyObject* owned) {
    if (!owned) throw ApiFailure{};
    return Ref(owned);
}

}  // namespace tarvelline::py
