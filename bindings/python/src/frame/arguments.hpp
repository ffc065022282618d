#pragma once
#include <Python.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::py {

// The parameter list of one function or method: positional-or-keyword
// parameters only, the required ones first.
struct FunctionSpec {
    const char* func_name;
    const char* cls_name;  // nullptr for module functions
    std::span<const char* const> params;
    std::size_t required;

    // "pack()" or "Tarvelline.pack()", as messages name the function.
    std::string full_name() const;
};

// The matched arguments of one call. Construction matches positional and
// keyword arguments to the parameters (TypeError on a mismatch); the accessors
// then convert one slot each; a failure of the wrong type (TypeError) or a
// number out of range (OverflowError) says "argument '<name>': " first. Bodies
// convert every argument, in parameter order, before doing any work, so the
// first bad argument is the one reported.
class Arguments {
public:
    static constexpr std::size_t kMaxParams = 16;

    Arguments(const FunctionSpec& spec, PyObject* args, PyObject* kwargs);

    bool given(std::size_t i) const { return slots_[i] != nullptr; }

    std::string text(std::size_t i) const;
    std::string text(std::size_t i, std::string_view fallback) const;
    std::optional<std::string> optional_text(std::size_t i) const;
    bool flag(std::size_t i) const;
    bool flag(std::size_t i, bool fallback) const;
    std::uint32_t u32(std::size_t i) const;
    std::uint32_t u32(std::size_t i, std::uint32_t fallback) const;
    std::uint64_t u64(std::size_t i) const;
    std::uint64_t u64(std::size_t i, std::uint64_t fallback) const;
    std::optional<std::uint64_t> optional_u64(std::size_t i) const;
    double f64(std::size_t i, double fallback) const;
    std::vector<std::string> text_list(std::size_t i) const;
    std::optional<std::vector<std::string>> optional_text_list(std::size_t i) const;

private:
    PyObject* required_slot(std::size_t i) const;
    bool absent(std::size_t i) const;  // not given, or None for an optional parameter
    [[noreturn]] void fail(std::size_t i) const;

    const FunctionSpec& spec_;
    std::array<PyObject*, kMaxParams> slots_{};  // borrowed from the call's tuple and dict
};

// Plain converters, usable outside argument matching. On failure each sets the
// Python error and throws ErrorAlreadySet; an integer outside its kind's range,
// however large, fails with OverflowError "out of range integral type conversion
// attempted".
std::string to_text(PyObject* o);
bool to_flag(PyObject* o);
std::uint32_t to_u32(PyObject* o);
std::uint64_t to_u64(PyObject* o);
double to_f64(PyObject* o);
std::vector<std::string> to_text_list(PyObject* o);

// The qualified name of an object's type, for messages.
std::string type_name_of(PyObject* o);

// Refuses a path holding U+0000 before it reaches any system call (a C string
// would silently cut it). Returns false when the path holds one.
bool path_is_clean(std::string_view path);

}  // namespace tarvelline::py
