#pragma once
#include <Python.h>

#include <string>

#include "frame/arguments.hpp"
#include "frame/call_guard.hpp"
#include "frame/errors.hpp"

namespace tarvelline::py {

using Body = Ref (*)(const Arguments&);

// The entry point of a module function: match the arguments, run the body,
// all inside the call guard.
template <const FunctionSpec& Spec, Body Run>
PyObject* module_entry(PyObject* /*module*/, PyObject* args, PyObject* kwargs) {
    return guarded_call([&] {
        Arguments arguments(Spec, args, kwargs);
        return Run(arguments);
    });
}

template <class F>
PyCFunction as_cfunction(F* f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(f));
}

// A module function's method record.
template <const FunctionSpec& Spec, Body Run>
constexpr PyMethodDef function_def(const char* doc) {
    return {Spec.func_name, as_cfunction(&module_entry<Spec, Run>), METH_VARARGS | METH_KEYWORDS, doc};
}

// The body of a function whose feature this build does not provide yet.
[[noreturn]] inline void not_available(const FunctionSpec& spec) {
    raise(not_implemented_error, spec.full_name() + " is not available in this build yet");
}

}  // namespace tarvelline::py
