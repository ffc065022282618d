/*
 * Holds one owned Python reference and releases it with Py_XDECREF when the holder is destroyed or
 * assigned over. Moving hands the reference on and leaves the source empty, and copying is
 * deleted, so each reference is released exactly once.
 */
#pragma once
#include <Python.h>

#include <utility>

namespace tarvelline::py {

// An owned reference to a Python object; released when it goes out of scope.
class Ref {
public:
    Ref() = default;
    explicit Ref(PyObject* owned) : p_(owned) {}
    // Takes a new reference to a borrowed pointer; a null pointer stays null.
    static Ref borrow(PyObject* p) {
        Py_XINCREF(p);
        return Ref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Py_XDECREF(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~Ref() { Py_XDECREF(p_); }

    PyObject* get() const { return p_; }
    PyObject* release() { return std::exchange(p_, nullptr); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    PyObject* p_ = nullptr;
};

}  // namespace tarvelline::py
