// The module _tarvelline: creation, registration of every public name and
// the one-initialisation-per-process rule.
#include <Python.h>

#include "frame/call_guard.hpp"
#include "frame/errors.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

// The module keeps no per-module state (size 0) and declares no methods of its own; every public
// name is added as an attribute by fill_module after creation.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_tarvelline", "Python module definition", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Set only after a module has been created and filled in full; while it is non-null, each later
// call of PyInit__tarvelline raises ImportError instead of building a second module.
PyObject* created_module = nullptr;

// Each entry becomes a function bound to the module in fill_module, and this order is the order in
// which the function names enter __all__.
const PyMethodDef* const kFunctions[] = {
    &kPackFunction, &kScanFunction, &kCountTokensFunction, &kScanSecurityFunction,
    &kSemanticCompressFunction, &kIsGitRepoFunction, &kBuildIndexFunction, &kIndexStatusFunction,
    &kFindSymbolFunction, &kGetCallersFunction, &kGetCalleesFunction, &kGetReferencesFunction,
    &kGetCallGraphFunction, &kFindSymbolFilteredFunction, &kGetCallersFilteredFunction,
    &kGetCalleesFilteredFunction, &kGetReferencesFilteredFunction, &kChunkFunction,
    &kAnalyzeImpactFunction, &kGetDiffContextFunction, &kGetChangedSymbolsFilteredFunction,
    &kGetTransitiveCallersFunction, &kGetCallSitesWithContextFunction, &kEmbedFunction,
    &kLoadEmbedManifestFunction, &kDeleteEmbedManifestFunction,
};

// The list's own error is cleared before Fault is thrown, so the failure reports Fault's message
// and not the one PyList_Append set.
void append_to_all(PyObject* all, PyObject* name) {
    if (PyList_Append(all, name) < 0) {
        PyErr_Clear();
        throw Fault("could not append __name__ to __all__");
    }
}

// Appends the name to __all__, then sets the attribute.
void register_name(PyObject* module, PyObject* all, const char* name, PyObject* value) {
    // The attribute name is built once and used for both __all__ and the attribute. When the name
    // cannot be built, nothing is added to either.
    Ref name_object = checked(PyUnicode_FromString(name));
    append_to_all(all, name_object.get());
    if (PyObject_SetAttr(module, name_object.get(), value) < 0) throw ErrorAlreadySet{};
}

// An existing __all__ is reused and extended. Only AttributeError counts as "no __all__"; any
// other lookup error propagates. A new empty list is attached to the module and also returned, so
// later appends show through the attribute.
Ref module_all(PyObject* module) {
    if (PyObject* all = PyObject_GetAttrString(module, "__all__")) return Ref(all);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw ErrorAlreadySet{};
    PyErr_Clear();
    Ref all = checked(PyList_New(0));
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) throw ErrorAlreadySet{};
    return all;
}

// Names are registered in a fixed order: __version__, then the functions in kFunctions order, then
// Tarvelline, GitRepo and TarvellineError. A throw stops the fill part-way, and PyInit then leaves
// created_module unset.
void fill_module(PyObject* module) {
    Ref all = module_all(module);

    Ref version = checked(PyUnicode_FromString("0.6.0"));
    register_name(module, all.get(), "__version__", version.get());

    // The module name becomes each function's __module__ through the third argument of
    // PyCFunction_NewEx.
    Ref module_name = checked(PyModule_GetNameObject(module));
    for (const PyMethodDef* def : kFunctions) {
        Ref function(PyCFunction_NewEx(const_cast<PyMethodDef*>(def), module, module_name.get()));
        if (!function) throw ErrorAlreadySet{};
        // The exported name is the function's own __name__, taken from its PyMethodDef, so __all__
        // and the attribute always match the def.
        Ref name(PyObject_GetAttrString(function.get(), "__name__"));
        if (!name) throw ErrorAlreadySet{};
        append_to_all(all.get(), name.get());
        if (PyObject_SetAttr(module, name.get(), function.get()) < 0) throw ErrorAlreadySet{};
    }

    // A null type object means a Python error is already set, so ErrorAlreadySet carries it out.
    PyObject* tarvelline = tarvelline_type_object();
    if (!tarvelline) throw ErrorAlreadySet{};
    register_name(module, all.get(), "Tarvelline", tarvelline);

    PyObject* git_repo = git_repo_type_object();
    if (!git_repo) throw ErrorAlreadySet{};
    register_name(module, all.get(), "GitRepo", git_repo);

    register_name(module, all.get(), "TarvellineError", tarvelline_error_type());
}

}  // namespace
}  // namespace tarvelline::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tarvelline(void) {
    using namespace tarvelline::py;
    return guarded_call([]() -> Ref {
        // A second initialisation in the same process reaches this branch, for example a re-import
        // after the module is removed from sys.modules, or another interpreter.
        if (created_module) {
            raise(
                [] { return PyExc_ImportError; },
                "_tarvelline can be initialised only once per interpreter process");
        }
        Ref module = checked(PyModule_Create(&module_definition));
        fill_module(module.get());
        // Recorded only once fill_module has returned, so a failed initialisation can be retried.
        created_module = Ref::borrow(module.get()).release();
        return module;
    });
}
