#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/codec_error.hpp"

// The compact binary encoding shared by the index files and the embedding
// manifest: no header, padding or field names; values follow each other.
//   unsigned integer  0..250 one byte; else 251 + 2 bytes, 252 + 4 bytes or
//                     253 + 8 bytes, little-endian; always the shortest form
//   bool              one byte, 0 or 1
//   f32               4 bytes IEEE 754, little-endian
//   text              byte length (unsigned integer), then the UTF-8 bytes
//   optional value    0, or 1 followed by the value
//   list / map        element count, then the elements (a map: key, value)
//   enumeration       its variant index as an unsigned integer
namespace tarvelline::codec {

// Bytes an unsigned integer takes in its shortest form: 1, 3, 5 or 9.
constexpr std::size_t uint_size(std::uint64_t value) {
    return value <= 250 ? 1 : value <= 0xFFFF ? 3 : value <= 0xFFFFFFFFu ? 5 : 9;
}
// Bytes a text takes: its length prefix and its bytes.
constexpr std::size_t text_size(std::string_view text) { return uint_size(text.size()) + text.size(); }

// Where a file writer's full buffers go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of `bytes`; on failure, the errno of the failed write.
    virtual std::optional<int> write_all(std::string_view bytes) = 0;
};

// Encodes values one after another. In memory (the default) every byte stays
// in `pending()`; with a sink, every 8 KiB are handed to it as they fill, and
// the caller writes what remains in `pending()` after the last value. A failed
// sink write sets `error()` to "io error: <system text>" and later values are
// dropped. Encoding into memory never fails.
class Writer {
public:
    static constexpr std::size_t kBufferSize = 8192;

    Writer() = default;
    explicit Writer(ByteSink& sink) : sink_(&sink) { out_.reserve(kBufferSize * 2); }

    void uint(std::uint64_t value);
    void byte(std::uint8_t value) { put(static_cast<char>(value)); }
    void boolean(bool value) { put(value ? 1 : 0); }
    void f32(float value);
    void text(std::string_view value);
    // Bytes as they are, without a length (fixed-size digests).
    void raw(std::string_view bytes);
    // The tag of an optional value: 1 present, 0 absent.
    void tag(bool present) { put(present ? 1 : 0); }

    const std::optional<CodecError>& error() const { return error_; }
    std::string& pending() { return out_; }

private:
    void put(char c) {
        out_.push_back(c);
        if (sink_ && out_.size() >= kBufferSize) spill();
    }
    void put_le(std::uint64_t value, std::size_t bytes);
    void spill();

    std::string out_;
    ByteSink* sink_ = nullptr;
    std::optional<CodecError> error_;
};

// The number of bytes `encode` writes. Given a record's default value (zeros,
// empty texts and lists, absent options) it is the record's smallest encoding,
// which decoders give Reader::list_count.
template <class Encode>
std::size_t encoded_size_of(Encode encode) {
    Writer out;
    encode(out);
    return out.pending().size();
}

}  // namespace tarvelline::codec
