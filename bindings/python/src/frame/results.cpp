/*
 * Turns engine values into new Python objects and stores them in result dicts and lists. Each
 * creation goes through checked, so a null from the interpreter becomes ApiFailure and its
 * MemoryError stands.
 */
#include "frame/results.hpp"

namespace tarvelline::py {

Ref py_text(std::string_view text) {
    return checked(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}
Ref py_u32(std::uint32_t v) { return checked(PyLong_FromUnsignedLong(v)); }
Ref py_u64(std::uint64_t v) { return checked(PyLong_FromUnsignedLongLong(v)); }
Ref py_f32(float v) { return checked(PyFloat_FromDouble(static_cast<double>(v))); }
// True, False and None are shared objects, so the caller gets its own new reference to them.
Ref py_bool(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
Ref py_none() { return Ref::borrow(Py_None); }

Ref new_dict() { return checked(PyDict_New()); }

void set_dict_object(PyObject* dict, const char* key, PyObject* value) {
    if (!value) throw ApiFailure{};
    Ref key_object = checked(PyUnicode_FromString(key));
    // The dict adds its own reference to value, and the caller's Ref still releases its own
    // afterwards.
    if (PyDict_SetItem(dict, key_object.get(), value) < 0) throw ErrorAlreadySet{};
}

void set_dict_str_list(PyObject* d, const char* key, const std::vector<std::string>& texts) {
    set_dict_object(d, key, text_list(texts).get());
}

Ref text_list(const std::vector<std::string>& texts) {
    return new_list_exact(texts, [](const std::string& t) { return py_text(t); });
}

Ref objects_to_list(std::vector<Ref>&& objects) {
    // Moving the vector in keeps every element alive until the list holds its own references; the
    // Refs in owned release theirs when it goes out of scope.
    std::vector<Ref> owned = std::move(objects);
    return new_list_exact(owned, [](const Ref& o) { return Ref::borrow(o.get()); });
}

}  // namespace tarvelline::py
