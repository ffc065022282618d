#pragma once
#include "frame/errors.hpp"
#include "scanner/scan_error.hpp"

namespace tarvelline::py {

// A scan failure reaches Python as TarvellineError with its outermost message
// only, without the chain of causes.
[[noreturn]] inline void scan_error_to_py(const scanner::ScanError& error) { raise_tarvelline_error(error.message); }

template <class T>
T scan_value_or_raise(scanner::ScanResult<T>&& result) {
    if (!result.ok()) scan_error_to_py(result.error());
    return std::move(result).value();
}

}  // namespace tarvelline::py
