/*
 * Converts format, model and compression names passed by Python callers into engine option values
 * through the bindings' parsers. A name a parser rejects raises ValueError carrying that parser's
 * own message, so a bad name fails before any engine work.
 */
#pragma once
#include <string_view>
#include <variant>

#include "frame/errors.hpp"
#include "option_names.hpp"

namespace tarvelline::py {

// An unknown format, model or compression name becomes ValueError with the
// parser's message.
template <class T>
T option_or_raise(bindings::OptionResult<T>&& result) {
    if (auto* error = std::get_if<bindings::OptionValueError>(&result)) raise(value_error, error->display());
    // Reached only when the result holds no OptionValueError.
    return std::get<T>(result);
}

inline output::OutputFormat format_argument(std::string_view name) {
    return option_or_raise(bindings::parse_output_format(name));
}
inline model::TokenModel model_argument(std::string_view name) {
    return option_or_raise(bindings::parse_model_name(name));
}
inline compression::CompressionLevel compression_argument(std::string_view name) {
    return option_or_raise(bindings::parse_compression_level(name));
}

}  // namespace tarvelline::py
