#pragma once
#include "embedding/embed_error.hpp"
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

// An embedding failure reaches Python as TarvellineError with the error's
// whole message as its one argument.
[[noreturn]] inline void embed_error_to_py(embedding::EmbedError error) {
    const embedding::EmbedError consumed = std::move(error);
    raise_tarvelline_error(consumed.message());
}

template <class T>
T embed_value_or_raise(embedding::EmbedResult<T>&& result) {
    if (!result.ok()) embed_error_to_py(std::move(result).error());
    return std::move(result).value();
}

}  // namespace tarvelline::py
