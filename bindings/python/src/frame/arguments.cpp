/*
 * Matches a Python call's positional and keyword arguments to the parameters of a FunctionSpec,
 * then converts each slot to a C++ value on request. The constructor fills slots_ from the
 * argument tuple, then from the keyword dict, then checks the required parameters, raising
 * TypeErrors worded like CPython's own. Accessors read a slot by index and return the fallback
 * when it was not given. A conversion that fails with a TypeError or OverflowError is re-raised
 * with "argument '<name>': " in front. Errors travel as C++ exceptions: ErrorAlreadySet when a
 * Python error is set, PendingError when one is still to be raised, and Fault when a function
 * description is wrong.
 */
#include "frame/arguments.hpp"

#include <limits>

#include "frame/errors.hpp"

namespace tarvelline::py {
namespace {

// The names under which conversion messages call a Python str and a bool.
constexpr const char* kStrKind = "str";
constexpr const char* kBoolKind = "bool";
constexpr const char* kSequenceKind = "Sequence";
// What an integer outside its parameter's range says, whatever the range.
constexpr const char* kOutOfRange = "out of range integral type conversion attempted";

// For example, 5 passed for path gives "'int' object cannot be converted to 'str'". argument_error
// then prefixes "argument 'path': ".
[[noreturn]] void conversion_type_error(PyObject* o, const char* kind) {
    const std::string msg = "'" + type_name_of(o) + "' object cannot be converted to '" + kind + "'";
    PyErr_SetString(PyExc_TypeError, msg.c_str());
    throw ErrorAlreadySet{};
}

[[noreturn]] void raise_type_error(const std::string& message) {
    throw PendingError{type_error, message};
}

// Joins names in CPython's style. ['a'] gives 'a'. ['a','b'] gives 'a' and 'b'. ['a','b','c'] adds
// a comma before every later name, giving 'a', 'b', and 'c'.
std::string quoted_list(const std::vector<const char*>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() > 2) out += ",";
            out += (i + 1 == names.size()) ? " and " : " ";
        }
        out += "'";
        out += names[i];
        out += "'";
    }
    return out;
}

// A TypeError or OverflowError from a converter (a wrong type, a number out of
// range) becomes the same type with "argument '<name>': <message>" and keeps the
// converter's cause; every other error passes unchanged.
[[noreturn]] void argument_error(const char* name) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    // PyErr_Fetch hands over the three references. The non-matching branch gives them back
    // unchanged.
    PyErr_Fetch(&type, &value, &traceback);
    if (type != PyExc_TypeError && type != PyExc_OverflowError) {
        PyErr_Restore(type, value, traceback);
        throw ErrorAlreadySet{};
    }
    // Normalising can replace `value`, so the Refs take ownership only afterwards. They also drop
    // the original traceback once the new exception is set.
    PyErr_NormalizeException(&type, &value, &traceback);
    Ref type_ref(type), value_ref(value), traceback_ref(traceback);
    Ref message(value ? PyObject_Str(value) : PyUnicode_FromString(""));
    if (!message) throw ErrorAlreadySet{};
    Ref text(PyUnicode_FromFormat("argument '%s': %U", name, message.get()));
    if (!text) throw ErrorAlreadySet{};
    // The replacement is built by calling the original exception type with the prefixed text, so a
    // subclass of TypeError keeps its type.
    Ref exception(PyObject_CallFunctionObjArgs(type, text.get(), nullptr));
    if (!exception) throw ErrorAlreadySet{};
    if (value) {
        // PyException_GetCause returns a new reference and PyException_SetCause steals it, so the
        // cause moves to the new exception without leaking.
        if (PyObject* cause = PyException_GetCause(value)) PyException_SetCause(exception.get(), cause);
    }
    PyErr_SetObject(type, exception.get());
    throw ErrorAlreadySet{};
}

// An integer from 0 to `max`: anything the interpreter turns into an integer
// through its index protocol. Outside the range, whatever the size of the
// integer: OverflowError kOutOfRange.
std::uint64_t to_unsigned(PyObject* o, std::uint64_t max) {
    // PyNumber_Index accepts int, bool and any object with __index__, and raises TypeError for
    // float or str. For example, for u32, -1 and 2**64 both overflow in PyLong_AsUnsignedLongLong.
    // 2**32 converts but is above the maximum. All three end with kOutOfRange.
    Ref index(PyNumber_Index(o));
    if (!index) throw ErrorAlreadySet{};
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw ErrorAlreadySet{};
        PyErr_Clear();  // negative, or beyond 64 bits
    } else if (v <= max) {
        return v;
    }
    PyErr_SetString(PyExc_OverflowError, kOutOfRange);
    throw ErrorAlreadySet{};
}

}  // namespace

// For example, "Tarvelline" and "__new__" give "Tarvelline.__new__()". With no class name, the
// result is "embed()".
std::string FunctionSpec::full_name() const {
    std::string name;
    if (cls_name) {
        name += cls_name;
        name += ".";
    }
    name += func_name;
    name += "()";
    return name;
}

// Any failure to read __qualname__ is cleared, so building an error message never leaves a second
// error pending.
std::string type_name_of(PyObject* o) {
    Ref name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(o)), "__qualname__"));
    if (name && PyUnicode_Check(name.get())) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), &size)) return std::string(utf8, size);
    }
    PyErr_Clear();
    return "<failed to extract type name>";
}

// Checked before a path reaches a C call, because c_str would silently end the path at its first
// NUL.
bool path_is_clean(std::string_view path) { return path.find('\0') == std::string_view::npos; }

std::string to_text(PyObject* o) {
    // PyUnicode_Check also accepts subclasses of str. The copy uses the explicit size, so embedded
    // NULs survive into the std::string.
    if (!PyUnicode_Check(o)) conversion_type_error(o, kStrKind);
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
    if (!utf8) throw ErrorAlreadySet{};  // lone surrogates: UnicodeEncodeError
    return std::string(utf8, static_cast<std::size_t>(size));
}

bool to_flag(PyObject* o) {
    // The comparison is by identity: only True and False are accepted. 1, 0 and None raise
    // TypeError.
    if (o == Py_True) return true;
    if (o == Py_False) return false;
    conversion_type_error(o, kBoolKind);
}

std::uint32_t to_u32(PyObject* o) {
    return static_cast<std::uint32_t>(to_unsigned(o, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t to_u64(PyObject* o) { return to_unsigned(o, std::numeric_limits<std::uint64_t>::max()); }

double to_f64(PyObject* o) {
    // -1.0 is a valid result, so only a pending error marks a failure. PyFloat_AsDouble also
    // accepts ints and objects with __float__.
    const double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) throw ErrorAlreadySet{};
    return v;
}

std::vector<std::string> to_text_list(PyObject* o) {
    // A str is itself a sequence of str and would split into single characters, so it is refused
    // first.
    if (PyUnicode_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "a str cannot be taken as a list of str; wrap it in a list");
        throw ErrorAlreadySet{};
    }
    if (!PySequence_Check(o)) conversion_type_error(o, kSequenceKind);
    std::vector<std::string> out;
    // The size is only a reservation hint. A failed size query (-1) has its error cleared, and the
    // items are then read through an iterator.
    const Py_ssize_t hint = PySequence_Size(o);
    if (hint > 0) out.reserve(static_cast<std::size_t>(hint));
    else PyErr_Clear();
    Ref iterator(PyObject_GetIter(o));
    if (!iterator) throw ErrorAlreadySet{};
    while (Ref item{PyIter_Next(iterator.get())}) out.push_back(to_text(item.get()));
    if (PyErr_Occurred()) throw ErrorAlreadySet{};
    return out;
}

// The slots hold borrowed references from `args` and `kwargs`, valid for the length of the call.
// For example, embed given 13 positional arguments raises "embed() takes from 1 to 12 positional
// arguments but 13 were given".
Arguments::Arguments(const FunctionSpec& spec, PyObject* args, PyObject* kwargs) : spec_(spec) {
    const std::size_t nparams = spec.params.size();
    if (nparams > kMaxParams) throw Fault("too many parameters in a function description");
    const Py_ssize_t given_count = args ? PyTuple_Size(args) : 0;
    if (given_count < 0) throw ErrorAlreadySet{};
    const auto npositional = static_cast<std::size_t>(given_count);

    if (npositional > nparams) {
        std::string msg = spec.full_name();
        if (spec.required == nparams) {
            msg += " takes " + std::to_string(nparams) + " positional arguments but ";
        } else {
            msg += " takes from " + std::to_string(spec.required) + " to " + std::to_string(nparams) +
                   " positional arguments but ";
        }
        msg += std::to_string(npositional) + (npositional == 1 ? " was" : " were") + " given";
        raise_type_error(msg);
    }
    for (std::size_t i = 0; i < npositional; ++i) slots_[i] = PyTuple_GetItem(args, static_cast<Py_ssize_t>(i));

    if (kwargs) {
        Py_ssize_t pos = 0;
        PyObject *key = nullptr, *value = nullptr;
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            // A keyword that is not a str fails here with to_text's TypeError, without the
            // parameter-name prefix.
            const std::string name = to_text(key);
            std::size_t match = nparams;
            for (std::size_t i = 0; i < nparams; ++i) {
                if (name == spec.params[i]) {
                    match = i;
                    break;
                }
            }
            if (match == nparams) {
                raise_type_error(spec.full_name() + " got an unexpected keyword argument '" + name + "'");
            }
            // A keyword for a slot that was already filled, whether positionally or by a repeated
            // keyword, is rejected.
            if (slots_[match]) {
                raise_type_error(spec.full_name() + " got multiple values for argument '" + name + "'");
            }
            slots_[match] = value;
        }
    }

    std::vector<const char*> missing;
    // Only the first `required` parameters are checked, so every required parameter must come
    // before the optional ones in the spec.
    for (std::size_t i = 0; i < spec.required; ++i) {
        if (!slots_[i]) missing.push_back(spec.params[i]);
    }
    if (!missing.empty()) {
        raise_type_error(spec.full_name() + " missing " + std::to_string(missing.size()) + " required positional " +
                         (missing.size() == 1 ? "argument" : "arguments") + ": " + quoted_list(missing));
    }
}

PyObject* Arguments::required_slot(std::size_t i) const {
    // The constructor has already filled every required slot, so this throws only when a required
    // accessor is used on an optional index that was not given.
    if (!slots_[i]) throw Fault(std::string("required argument '") + spec_.params[i] + "' was not matched");
    return slots_[i];
}

// None counts as absent only for the optional_* accessors. The fallback accessors treat None as
// given and try to convert it, so flag(i, true) with None raises TypeError.
bool Arguments::absent(std::size_t i) const { return slots_[i] == nullptr || slots_[i] == Py_None; }

// argument_error never returns, so no accessor falls off its end after a failure.
void Arguments::fail(std::size_t i) const { argument_error(spec_.params[i]); }

// Only ErrorAlreadySet is caught and given the parameter prefix. PendingError and Fault pass
// through unchanged.
#define TARVELLINE_CONVERT(expr)     \
    try {                            \
        return expr;                 \
    } catch (const ErrorAlreadySet&) { \
        fail(i);                     \
    }

std::string Arguments::text(std::size_t i) const { TARVELLINE_CONVERT(to_text(required_slot(i))) }
std::string Arguments::text(std::size_t i, std::string_view fallback) const {
    if (!slots_[i]) return std::string(fallback);
    TARVELLINE_CONVERT(to_text(slots_[i]))
}
std::optional<std::string> Arguments::optional_text(std::size_t i) const {
    if (absent(i)) return std::nullopt;
    TARVELLINE_CONVERT(to_text(slots_[i]))
}
bool Arguments::flag(std::size_t i) const { TARVELLINE_CONVERT(to_flag(required_slot(i))) }
bool Arguments::flag(std::size_t i, bool fallback) const {
    if (!slots_[i]) return fallback;
    TARVELLINE_CONVERT(to_flag(slots_[i]))
}
std::uint32_t Arguments::u32(std::size_t i) const { TARVELLINE_CONVERT(to_u32(required_slot(i))) }
std::uint32_t Arguments::u32(std::size_t i, std::uint32_t fallback) const {
    if (!slots_[i]) return fallback;
    TARVELLINE_CONVERT(to_u32(slots_[i]))
}
std::uint64_t Arguments::u64(std::size_t i) const { TARVELLINE_CONVERT(to_u64(required_slot(i))) }
std::uint64_t Arguments::u64(std::size_t i, std::uint64_t fallback) const {
    if (!slots_[i]) return fallback;
    TARVELLINE_CONVERT(to_u64(slots_[i]))
}
std::optional<std::uint64_t> Arguments::optional_u64(std::size_t i) const {
    if (absent(i)) return std::nullopt;
    TARVELLINE_CONVERT(to_u64(slots_[i]))
}
// There is no required form of f64. An absent slot returns the fallback, and None goes to
// PyFloat_AsDouble and fails.
double Arguments::f64(std::size_t i, double fallback) const {
    if (!slots_[i]) return fallback;
    TARVELLINE_CONVERT(to_f64(slots_[i]))
}
std::vector<std::string> Arguments::text_list(std::size_t i) const {
    TARVELLINE_CONVERT(to_text_list(required_slot(i)))
}
std::optional<std::vector<std::string>> Arguments::optional_text_list(std::size_t i) const {
    if (absent(i)) return std::nullopt;
    TARVELLINE_CONVERT(to_text_list(slots_[i]))
}

#undef TARVELLINE_CONVERT

}  // namespace tarvelline::py
