#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "compression/compression_level.hpp"
#include "output/output_format.hpp"
#include "model/token_model.hpp"

namespace tarvelline::bindings {

// An unknown format, model or compression name, holding the name as it was
// looked up (after lower-casing).
struct OptionValueError {
    enum class Kind { UnknownFormat, UnknownModel, UnknownCompression };
    Kind kind;
    std::string name;

    std::string display() const;
};

template <class T>
using OptionResult = std::variant<T, OptionValueError>;

// Each parser lower-cases the whole name (full Unicode mapping) and compares it
// exactly with the accepted spellings; nothing else is normalised.
OptionResult<output::OutputFormat> parse_output_format(std::string_view name);
OptionResult<model::TokenModel> parse_model_name(std::string_view name);
OptionResult<compression::CompressionLevel> parse_compression_level(std::string_view name);

}  // namespace tarvelline::bindings
