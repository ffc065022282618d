#pragma once
#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/errors.hpp"
#include "frame/python_ref.hpp"

namespace tarvelline::py {

// Building result dicts and lists. Creating an object can only fail for
// exhausted memory (ApiFailure: the interpreter's MemoryError is raised); a
// failed dict insertion is passed on as the interpreter's error (ErrorAlreadySet).

Ref py_text(std::string_view text);  // engine texts are UTF-8; stray bytes become U+FFFD
Ref py_u32(std::uint32_t v);
Ref py_u64(std::uint64_t v);
Ref py_f32(float v);                 // the exact widened value
Ref py_bool(bool v);
Ref py_none();

Ref new_dict();
void set_dict_object(PyObject* dict, const char* key, PyObject* value);  // the dict takes a new reference
inline void set_dict_u32(PyObject* d, const char* key, std::uint32_t v) { set_dict_object(d, key, py_u32(v).get()); }
inline void set_dict_u64(PyObject* d, const char* key, std::uint64_t v) { set_dict_object(d, key, py_u64(v).get()); }
inline void set_dict_bool(PyObject* d, const char* key, bool v) { set_dict_object(d, key, py_bool(v).get()); }
inline void set_dict_f32(PyObject* d, const char* key, float v) { set_dict_object(d, key, py_f32(v).get()); }
inline void set_dict_str(PyObject* d, const char* key, std::string_view v) { set_dict_object(d, key, py_text(v).get()); }
inline void set_dict_string(PyObject* d, const char* key, std::string&& v) {
    std::string consumed = std::move(v);
    set_dict_str(d, key, consumed);
}
void set_dict_str_list(PyObject* d, const char* key, const std::vector<std::string>& texts);

// A list created with its final length and filled in place.
template <class Range, class Convert>
Ref new_list_exact(const Range& items, Convert&& convert) {
    const auto n = static_cast<Py_ssize_t>(std::size(items));
    if (n < 0) throw Fault("list length does not fit a signed size");
    Ref list = checked(PyList_New(n));
    Py_ssize_t i = 0;
    for (const auto& item : items) {
        if (i >= n) throw Fault("sequence was larger than it reported");
        Ref value = convert(item);
        if (!value) throw ApiFailure{};
        PyList_SetItem(list.get(), i++, value.release());  // steals the reference
    }
    if (i != n) throw Fault("sequence was smaller than it reported");
    return list;
}

Ref text_list(const std::vector<std::string>& texts);
Ref objects_to_list(std::vector<Ref>&& objects);

}  // namespace tarvelline::py
