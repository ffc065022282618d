#include "frame/call_guard.hpp"

#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvelline::py {
namespace {

thread_local int entry_depth = 0;

std::mutex pending_releases_mutex;
std::vector<PyObject*> pending_releases;

void apply_pending_releases() {
    std::vector<PyObject*> batch;
    {
        std::lock_guard lock(pending_releases_mutex);
        if (pending_releases.empty()) return;
        batch.swap(pending_releases);
    }
    for (PyObject* o : batch) Py_DECREF(o);
}

// Whether `e` says that a thread could not be created, for want of memory or of
// room for one more thread: std::thread and std::async report it as a
// system_error, the thread pool's library as a runtime_error of its own text.
bool thread_not_created(const std::exception& e) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&e))
        return system->code() == std::errc::resource_unavailable_try_again;
    return std::string_view(e.what()).starts_with("pthread_create has failed");
}

void set_fault(const char* text) {
    PyErr_SetString(fault_error_type(), (text && *text) ? text : "internal fault (no description)");
}

}  // namespace

CallScope::CallScope() {
    if (entry_depth++ == 0) apply_pending_releases();
}

CallScope::~CallScope() { --entry_depth; }

void release_later(PyObject* object) {
    if (!object) return;
    std::lock_guard lock(pending_releases_mutex);
    pending_releases.push_back(object);
}

PyObject* tarvelline_error_type() {
    static PyObject* type = [] {
        PyObject* t = PyErr_NewException("tarvelline.TarvellineError", PyExc_Exception, nullptr);
        if (!t) throw Fault("Failed to initialize new exception type.");
        return t;
    }();
    return type;
}

PyObject* fault_error_type() {
    static PyObject* type = [] {
        PyObject* t = PyErr_NewExceptionWithDoc(
            "tarvelline.InternalFault",
            "An internal fault ended the call. No input is meant to cause it: please report it.",
            PyExc_BaseException, nullptr);
        if (!t) {
            PyErr_Print();
            Py_FatalError("tarvelline: cannot create the internal fault exception type");
        }
        return t;
    }();
    return type;
}

void set_error_from_current_exception() noexcept {
    try {
        throw;
    } catch (const PendingError& e) {
        try {
            PyObject* type = e.type();
            Ref message(PyUnicode_FromStringAndSize(e.message.data(), static_cast<Py_ssize_t>(e.message.size())));
            if (!message) return;  // the interpreter's own error stands
            PyErr_SetObject(type, message.get());
        } catch (const Fault& f) {
            set_fault(f.what());
        }
    } catch (const ErrorAlreadySet&) {
        if (!PyErr_Occurred()) set_fault("an error was reported but none was set");
    } catch (const ApiFailure&) {
        // The interpreter's own error (a MemoryError while the result was
        // built) is what the caller sees; only a failure that set none is a fault.
        if (!PyErr_Occurred()) set_fault("Python API call failed");
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::system_error& e) {
        if (thread_not_created(e)) {
            PyErr_NoMemory();
        } else {
            set_fault(e.what());
        }
    } catch (const std::exception& e) {
        if (thread_not_created(e)) {
            PyErr_NoMemory();
        } else {
            set_fault(e.what());
        }
    } catch (...) {
        set_fault(nullptr);
    }
}

}  // namespace tarvelline::py
