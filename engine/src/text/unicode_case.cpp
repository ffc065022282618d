/*
 * Lower-cases text with ICU's root-locale mapping, taking a byte-wise path when the text is pure
 * ASCII.
 */
#include "text/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarvelline::text {

std::string to_lower_full(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8) {
        if (c >= 0x80) { ascii = false; break; }
    }
    std::string out;
    // ASCII text maps only A to Z, so ICU's conversion to UTF-16 and back is skipped.
    if (ascii) {
        out.assign(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

}  // namespace tarvelline::text
