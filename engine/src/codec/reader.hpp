#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec_error.hpp"

namespace tarvelline::codec {

// The most bytes a file Reader consumes (the ceiling of its byte budget): a
// stored file larger than this cannot be decoded whole.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// Decodes the compact encoding (see writer.hpp) from bytes in memory or from a
// file. Integers are accepted in any of the four forms; only their range is
// checked.
//
// The first failure sticks: `error()` holds it (texts in codec_error.hpp), and
// every later read returns a zero value without consuming input, so record
// decoders may read a whole record and check `ok()` once, provided their loops
// also stop on failure.
//
// Decoded memory stays within a fixed multiple of the input, by construction:
// before a list's elements are decoded, its count is held against the bytes
// that remain and the whole list is promised its elements' smallest encoding
// (list_count); a kept text promises its length once read. Promises are taken
// from the input's size (plus kPromiseSlack): every element of a file the
// writer produced really occupies at least its smallest encoding, and no two
// elements share a byte, so such a file never runs out. A planted file can
// claim no more elements than its size holds at their smallest, and no decoded
// record takes more than kMemoryPerStoredByte bytes of memory for each byte of
// its smallest encoding (the decoders' tests check every record type), so its
// decoded records take at most kMemoryPerStoredByte × (size + kPromiseSlack).
inline constexpr std::uint64_t kPromiseSlack = 64u << 10;
inline constexpr std::size_t kMemoryPerStoredByte = 32;  // a std::string element per 1-byte empty text

class Reader {
public:
    // Over `bytes`, which must outlive the reader. A text longer than the bytes
    // that remain fails with "io error: ", any other value cut short with
    // "io error: unexpected end of file". No byte budget.
    explicit Reader(std::string_view bytes);
    // The bytes must outlive the reader: a temporary string would not.
    explicit Reader(std::string&&) = delete;

    // Over the open file `fd` of `file_size` bytes (as its metadata said: no
    // list may claim more elements than the rest of that size holds), read
    // through an 8 KiB buffer from its current offset. Every byte consumed is
    // charged against a budget of four times `file_size`, at least 1 MiB and at
    // most 1 GiB; a text's length is charged before its bytes are read, so a
    // corrupt length fails with "the size limit has been reached" instead of
    // being allocated. The end of the file inside a value fails with
    // "io error: failed to fill whole buffer". The reader does not close `fd`.
    Reader(int fd, std::uint64_t file_size);

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The one-byte forms are read inline: a stored index is millions of small
    // integers, and loading it is the whole cost of an index query.
    std::uint64_t uint() {
        const std::uint8_t first = byte();
        return first < 251 ? first : wide_uint(first);
    }
    std::uint32_t u32() {  // "Invalid u32 ..." above 4294967295
        const std::uint64_t value = uint();
        return value <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(value) : out_of_range_u32(value);
    }
    std::uint16_t u16();  // "Invalid u16 ..." above 65535
    std::uint8_t byte() {
        if (next_ != end_ && !error_ && (fd_ < 0 || budget_ != 0)) {
            if (fd_ >= 0) --budget_;
            return *next_++;
        }
        return byte_slow();
    }
    bool boolean();
    float f32();
    std::string text();  // must be valid UTF-8
    // A text checked like text() and then dropped, without allocating for it.
    void skip_text();
    // Fills `out` with `size` bytes as they are (fixed-size digests).
    void raw(std::uint8_t* out, std::size_t size);
    // The tag of an optional value: true when a value follows.
    bool tag();
    // An enumeration's variant index, which must be below `count`.
    std::uint32_t variant(std::uint32_t count);
    // How many elements of a list to decode: its count, read here, for a list
    // whose elements take at least `min_element_bytes` each in the input (a
    // true lower bound, at least 1). Decided before anything is allocated, so a
    // caller may reserve all of them:
    //   a count larger than the bytes left can hold gives one element more
    //     than fit: that one cannot be whole, so decoding fails as it would
    //     have (the input ends inside it, or earlier damage is met first);
    //   a `kept` list promises count × min_element_bytes of the input, and
    //     fails with "the size limit has been reached" when the input has not
    //     that much left unpromised (a list read and dropped promises nothing).
    // 0 after a failure.
    std::uint64_t list_count(std::size_t min_element_bytes, bool kept);

    // For bytes in memory: fails with "Slice had bytes remaining after
    // deserialization" when any byte follows the last value read.
    void expect_end();

    bool ok() const { return !error_; }
    const std::optional<CodecError>& error() const { return error_; }
    // Stops decoding with `text` unless an earlier failure stands.
    void fail(std::string text);

private:
    std::uint64_t wide_uint(std::uint8_t first);
    std::uint32_t out_of_range_u32(std::uint64_t value);
    std::uint8_t byte_slow();
    bool take(void* out, std::size_t size);
    bool charge(std::uint64_t size);
    bool promise(std::uint64_t size);
    std::uint64_t bytes_left() const;
    bool refill();
    std::uint64_t fixed_le(std::size_t bytes);
    // Reads a text into `out` (its capacity reused) and checks it; a kept
    // text promises its length.
    void read_text(std::string& out, bool kept);

    const std::uint8_t* next_ = nullptr;  // unread bytes of the slice or the buffer
    const std::uint8_t* end_ = nullptr;
    int fd_ = -1;  // -1 for bytes in memory
    std::uint64_t budget_ = 0;
    std::uint64_t initial_budget_ = 0;  // budget_ less this is what a file has consumed
    std::uint64_t file_size_ = 0;
    std::uint64_t unpromised_ = 0;  // input bytes, and the slack, not yet promised
    std::vector<std::uint8_t> buffer_;
    std::string scratch_;  // holds skipped texts
    std::optional<CodecError> error_;
};

}  // namespace tarvelline::codec
