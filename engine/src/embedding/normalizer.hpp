#pragma once
#include <string>
#include <string_view>

namespace tarvelline::embedding {

// Unicode NFC of UTF-8 text (canonical composition only, no compatibility
// mappings). ASCII and already-normalised text come back as a plain copy;
// ill-formed sequences become U+FFFD.
std::string nfc_normalize(std::string_view utf8);

}  // namespace tarvelline::embedding
