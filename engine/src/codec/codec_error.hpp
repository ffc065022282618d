#pragma once
#include <string>

namespace tarvelline::codec {

// Why encoding or decoding stopped, in the words users see after a caller's
// prefix (such as "Serialization error: "). The decoder's texts:
//   "io error: failed to fill whole buffer"   a file ends inside a value
//   "io error: unexpected end of file"        bytes in memory end inside a number,
//                                             a bool or a tag
//   "io error: "                              a text is longer than the bytes in
//                                             memory that remain
//   "io error: <system text> (os error N)"    reading or writing a file failed
//   "the size limit has been reached"         a file's byte budget is spent
//   "Invalid value (u128 range): you may have a version or configuration disagreement?"
//   "Byte 255 is treated as an extension point; it should not be encoding anything.
//    Do you have a mismatched version or configuration?"   (one line)
//   "Invalid u32 <value>: you may have a version disagreement?"  (also u16)
//   "invalid u8 while decoding bool, expected 0 or 1, found <byte>"
//   "tag for enum is not valid, found <byte>"
//   "invalid value: integer `<value>`, expected variant index 0 <= i < <count>"
//   "string is not valid utf8: <UTF-8 error>"
//   "Slice had bytes remaining after deserialization"
struct CodecError {
    std::string text;

    friend bool operator==(const CodecError&, const CodecError&) = default;
};

}  // namespace tarvelline::codec
