#pragma once
#include <Python.h>

#include <string>

#include "frame/arguments.hpp"
#include "frame/errors.hpp"

namespace tarvelline::py {

// Who holds an object during a method call: nobody, n shared calls, or one
// exclusive call. Read and written only under the interpreter lock.
struct HoldState {
    unsigned shared = 0;
    bool exclusive = false;
};

// Takes hold of an object for the length of a call and lets go on every way out.
class Hold {
public:
    enum class Mode { Shared, Exclusive };

    Hold(HoldState& state, Mode mode) : state_(state), mode_(mode) {
        if (mode == Mode::Exclusive) {
            if (state.exclusive || state.shared > 0) raise(runtime_error, "Already borrowed");
            state.exclusive = true;
        } else {
            if (state.exclusive) raise(runtime_error, "Already mutably borrowed");
            ++state.shared;
        }
    }
    ~Hold() {
        if (mode_ == Mode::Exclusive) state_.exclusive = false;
        else --state_.shared;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    HoldState& state_;
    Mode mode_;
};

// Checks that a method's receiver is an instance of the class.
inline void require_instance(PyObject* self, PyObject* type, const char* class_name) {
    if (!type) {
        PyErr_Print();
        throw Fault(std::string("failed to create type object for ") + class_name);
    }
    const int ok = PyObject_IsInstance(self, type);
    if (ok < 0) throw ErrorAlreadySet{};
    if (!ok) {
        raise(type_error, "'" + type_name_of(self) + "' object cannot be converted to '" + class_name + "'");
    }
}

// Allocation through the type's own slot and release through its free slot,
// as heap types require.
inline PyObject* allocate_instance(PyTypeObject* type) {
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* self = alloc ? alloc(type, 0) : PyType_GenericAlloc(type, 0);
    if (!self) throw ErrorAlreadySet{};
    return self;
}

inline void free_instance(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    if (free_slot) free_slot(self);
    else PyObject_Free(self);
    Py_DECREF(reinterpret_cast<PyObject*>(type));
}

}  // namespace tarvelline::py
