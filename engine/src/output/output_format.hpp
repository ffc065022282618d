/*
 * Lists the six document formats that a formatter can produce, stored in one byte.
 */
#pragma once
#include <cstdint>

namespace tarvelline::output {

enum class OutputFormat : std::uint8_t { Xml, Markdown, Json, Yaml, Toon, Plain };

}  // namespace tarvelline::output
