// The Tarvelline class: type object, construction, str/repr and the method table.
#include <sys/stat.h>

#include <memory>

#include "classes/call_gate.hpp"
#include "classes/tarvelline_object.hpp"
#include "frame/call_guard.hpp"
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

// Instance layout handed to Python. PyObject_HEAD comes first, so a PyObject* of this type can be
// cast to it. `state` and `gate` are heap objects owned by the instance: tarvelline_new sets them
// and tarvelline_dealloc deletes them.
struct TarvellineObject {
    PyObject_HEAD
    TarvellineState* state;
    // Taken by a Hold around each method body: Shared for str and repr, Exclusive for every method
    // in kMethods.
    HoldState hold;
    CallGate* gate;  // methods release the interpreter lock: calls from other threads wait here
};

constexpr const char* kClassName = "Tarvelline";

constexpr const char* kNewParams[] = {"path"};
// One parameter, and it is required. Error messages name the call "Tarvelline.__new__()" through
// FunctionSpec::full_name.
constexpr FunctionSpec kNewSpec{"__new__", kClassName, kNewParams, 1};

// The cast is only valid for objects of this type. with_held calls require_instance before using
// it, and the slot functions are only reached through this type.
TarvellineObject* as_object(PyObject* self) { return reinterpret_cast<TarvellineObject*>(self); }

// Runs a method body with the object checked and held, after any call on it
// from another thread has ended.
template <class F>
PyObject* with_held(PyObject* self, Hold::Mode mode, F&& body) {
    // guarded_call wraps the body. Inside it, the steps run in order: the type check comes before
    // the cast, and the gate is entered before the hold is taken. The destructors run in reverse
    // once the body returns or throws, so the hold is released before the gate is left.
    return guarded_call([&]() -> Ref {
        require_instance(self, tarvelline_type_object(), kClassName);
        TarvellineObject* object = as_object(self);
        GateEntry entry(*object->gate);
        Hold hold(object->hold, mode);
        return body(*object->state);
    });
}

template <const FunctionSpec& Spec, Ref (*Run)(TarvellineState&, const Arguments&)>
PyObject* method_with_arguments(PyObject* self, PyObject* args, PyObject* kwargs) {
    // The arguments are parsed inside the gate and the hold. A parse error unwinds through
    // GateEntry and Hold, which releases both.
    return with_held(self, Hold::Mode::Exclusive, [&](TarvellineState& state) {
        Arguments arguments(Spec, args, kwargs);
        return Run(state, arguments);
    });
}

template <Ref (*Run)(TarvellineState&)>
PyObject* method_without_arguments(PyObject* self, PyObject* /*unused*/) {
    // This is a METH_NOARGS entry, so the interpreter passes no argument object and the second
    // parameter is ignored.
    return with_held(self, Hold::Mode::Exclusive, [](TarvellineState& state) { return Run(state); });
}

PyObject* tarvelline_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // The path is stored exactly as given: it is not normalised and not made absolute. The only
    // checks are that it has no NUL byte and that stat succeeds. Either failure raises an OS
    // error.
    return guarded_call([&]() -> Ref {
        Arguments arguments(kNewSpec, args, kwargs);
        std::string path = arguments.text(0);
        struct stat info {};
        if (!path_is_clean(path) || ::stat(path.c_str(), &info) != 0) {
            raise_os_error("Path does not exist: " + path);
        }
        // `state` and `gate` stay in unique_ptrs until allocate_instance has succeeded. If
        // allocation throws, both are freed by unwinding. They are released into the object only
        // after that point.
        auto state = std::make_unique<TarvellineState>();
        state->path = std::move(path);
        auto gate = std::make_unique<CallGate>();
        Ref self(allocate_instance(type));
        as_object(self.get())->state = state.release();
        as_object(self.get())->hold = HoldState{};
        as_object(self.get())->gate = gate.release();
        return self;
    });
}

// Destroying the state is wrapped so that no exception escapes a deallocation slot, since there is
// nowhere to report it there.
void tarvelline_dealloc(PyObject* self) {
    try {
        delete as_object(self)->state;
    } catch (...) {
    }
    delete as_object(self)->gate;
    free_instance(self);
}

PyObject* tarvelline_str(PyObject* self) {
    // str and repr take the hold in Shared mode, unlike the methods, which use Exclusive.
    return with_held(self, Hold::Mode::Shared, [](TarvellineState& state) {
        return py_text("Tarvelline repository at " + state.path);
    });
}

PyObject* tarvelline_repr(PyObject* self) {
    return with_held(self, Hold::Mode::Shared, [](TarvellineState& state) {
        return py_text("Tarvelline('" + state.path + "')");
    });
}

// Each docstring opens with "name($self, ...)\n--\n\n". CPython reads that prefix as the method's
// __text_signature__ for inspect. The null entry ends the table.
PyMethodDef kMethods[] = {
    {"load", as_cfunction(&method_with_arguments<kTarvellineLoadSpec, tarvelline_load>),
     METH_VARARGS | METH_KEYWORDS,
     "load($self, include_hidden, respect_gitignore)\n--\n\nScan the repository and load it into memory"},
    {"stats", as_cfunction(&method_without_arguments<tarvelline_stats>), METH_NOARGS,
     "stats($self)\n--\n\nGet repository statistics"},
    {"pack", as_cfunction(&method_with_arguments<kTarvellinePackSpec, tarvelline_pack>),
     METH_VARARGS | METH_KEYWORDS,
     "pack($self, format=\"xml\", model=\"claude\", compression=\"balanced\", map_budget=2000, max_symbols=50)"
     "\n--\n\nPack the repository into an LLM-optimized format"},
    {"map", as_cfunction(&method_with_arguments<kTarvellineMapSpec, tarvelline_map>), METH_VARARGS | METH_KEYWORDS,
     "map($self, map_budget=2000, max_symbols=50)\n--\n\nGet the repository map"},
    {"scan_security", as_cfunction(&method_without_arguments<tarvelline_scan_security>), METH_NOARGS,
     "scan_security($self)\n--\n\nScan for security issues"},
    {"files", as_cfunction(&method_without_arguments<tarvelline_files>), METH_NOARGS,
     "files($self)\n--\n\nGet list of files in the repository"},
    {nullptr, nullptr, 0, nullptr},
};

constexpr const char kClassDoc[] =
    "Tarvelline(path)\n--\n\n"
    "Tarvelline class for object-oriented interface\n"
    "\n"
    "Example:\n"
    "    >>> from tarvelline import Tarvelline\n"
    "    >>> tarv = Tarvelline(\"/path/to/repo\")\n"
    "    >>> stats = tarv.stats()\n"
    "    >>> output = tarv.pack(format=\"xml\", model=\"claude\")";

// The zero entry ends the slot list that PyType_FromSpec reads.
PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&tarvelline_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&tarvelline_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(&tarvelline_repr)},
    {Py_tp_str, reinterpret_cast<void*>(&tarvelline_str)},
    {Py_tp_methods, kMethods},
    {Py_tp_doc, const_cast<char*>(kClassDoc)},
    {0, nullptr},
};

// The basic size is the whole TarvellineObject and the item size is 0. Py_TPFLAGS_BASETYPE is
// absent, so Python code cannot subclass the type. The "builtins." prefix becomes the type's
// __module__.
PyType_Spec kSpec = {"builtins.Tarvelline", sizeof(TarvellineObject), 0, Py_TPFLAGS_DEFAULT, kSlots};

}  // namespace

// Built on first use and cached in the static. If PyType_FromSpec fails, the cache stays null, so
// the next call tries again.
PyObject* tarvelline_type_object() {
    static PyObject* type = nullptr;
    if (!type) type = PyType_FromSpec(&kSpec);  // nullptr with the error set on failure
    return type;
}

}  // namespace tarvelline::py
