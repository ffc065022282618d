#pragma once

// Byte classes for reading source text without decoding it. Every byte of a
// multi-byte UTF-8 character counts as a name byte, so names written in any
// script stay whole, and none counts as white space.
namespace tarvelline::text {

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A letter, a digit, '_' or a byte of a non-ASCII character.
inline bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace tarvelline::text
