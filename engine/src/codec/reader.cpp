/*
 * Decodes the compact encoding from a slice in memory or from a file read through an 8 KiB buffer,
 * keeping the first failure. The inline paths (`byte`, `fixed_le`, `wide_uint`) read straight from
 * the buffer when the value is whole there, the budget covers it and no error stands; otherwise
 * `take` charges the budget, refills the buffer and, after a failure, zero-fills what it was asked
 * for. `charge` bounds the file bytes consumed. `promise` bounds what kept lists and texts claim
 * against the input's size plus slack, and `bytes_left` caps list counts.
 */
#include "codec/reader.hpp"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "system/os_error.hpp"
#include "text/utf8.hpp"

namespace tarvelline::codec {
namespace {

constexpr std::size_t kBufferSize = 8192;
constexpr std::uint64_t kMinBudget = 1u << 20;
constexpr std::uint64_t kMaxBudget = kMaxFileBytes;
constexpr std::size_t kMaxReserveBytes = 1u << 20;

constexpr std::string_view kSliceEof = "io error: unexpected end of file";
constexpr std::string_view kSliceShortText = "io error: ";
constexpr std::string_view kFileEof = "io error: failed to fill whole buffer";

// Four times the file, clamped: a 100 KiB file gets 1 MiB, a 300 MiB file gets 1 GiB; testing
// against the ceiling before multiplying keeps `file_size * 4` from overflowing.
std::uint64_t budget_for(std::uint64_t file_size) {
    const std::uint64_t four_times = file_size > kMaxBudget ? kMaxBudget : file_size * 4;
    return std::clamp(four_times, kMinBudget, kMaxBudget);
}

// What an input of `size` bytes can promise to its elements: its size and the
// slack, saturating.
std::uint64_t promisable(std::uint64_t size) {
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    return size > kMax - kPromiseSlack ? kMax : size + kPromiseSlack;
}

std::string out_of_range(std::string_view type, std::uint64_t value) {
    return "Invalid " + std::string(type) + " " + std::to_string(value) + ": you may have a version disagreement?";
}

}  // namespace

Reader::Reader(std::string_view bytes)
    : next_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
      end_(next_ + bytes.size()),
      unpromised_(promisable(bytes.size())) {}

Reader::Reader(int fd, std::uint64_t file_size)
    : fd_(fd),
      budget_(budget_for(file_size)),
      initial_budget_(budget_),
      file_size_(file_size),
      unpromised_(promisable(file_size)),
      buffer_(kBufferSize) {
    // The buffer starts empty, so the first read of a file goes through `refill`.
    next_ = end_ = buffer_.data();
}

void Reader::fail(std::string text) {
    // Only the first failure is kept; later ones are dropped so `error()` names the original
    // cause.
    if (!error_) error_ = CodecError{std::move(text)};
}

bool Reader::charge(std::uint64_t size) {
    // A slice has no budget, so charging it always succeeds.
    if (fd_ < 0) return true;
    if (size > budget_) {
        fail("the size limit has been reached");
        return false;
    }
    budget_ -= size;
    return true;
}

bool Reader::promise(std::uint64_t size) {
    if (size > unpromised_) {
        fail("the size limit has been reached");
        return false;
    }
    unpromised_ -= size;
    return true;
}

std::uint64_t Reader::bytes_left() const {
    if (fd_ < 0) return static_cast<std::uint64_t>(end_ - next_);
    // Outside a text every charged byte has been consumed.
    const std::uint64_t consumed = initial_budget_ - budget_;
    // The size comes from metadata, so a file may have yielded more than it claimed; the
    // subtraction then stops at 0.
    return file_size_ > consumed ? file_size_ - consumed : 0;
}

std::uint64_t Reader::list_count(std::size_t min_element_bytes, bool kept) {
    const std::uint64_t declared = uint();
    if (!ok() || declared == 0) return 0;
    const std::uint64_t min_bytes = std::max<std::size_t>(min_element_bytes, 1);
    // No more elements than the bytes left can hold are decoded, and one more,
    // which cannot be whole: it fails the way it would have failed anyway (the
    // end of the input, or whatever damage comes first), so a planted count
    // costs no more than the bytes behind it.
    const std::uint64_t count = std::min(declared, bytes_left() / min_bytes + 1);
    // Comparing against `unpromised_ / min_bytes` first keeps `count * min_bytes` from
    // overflowing. For example, with 10 bytes left and 4-byte elements, at most 3 elements are
    // decoded and 12 bytes promised.
    if (kept && (count > unpromised_ / min_bytes || !promise(count * min_bytes))) {
        fail("the size limit has been reached");
        return 0;
    }
    return count;
}

bool Reader::refill() {
    for (;;) {
        // A read interrupted by a signal is retried; 0 bytes means the file ended inside a value.
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            next_ = buffer_.data();
            end_ = next_ + n;
            return true;
        }
        if (n == 0) {
            fail(std::string(kFileEof));
            return false;
        }
        if (errno != EINTR) {
            fail("io error: " + system::os_error_text(errno));
            return false;
        }
    }
}

bool Reader::take(void* out, std::size_t size) {
    auto* dst = static_cast<std::uint8_t*>(out);
    // Once failed, every read zero-fills its output, so callers see zeros rather than stale bytes.
    if (!ok()) {
        std::memset(dst, 0, size);
        return false;
    }
    if (static_cast<std::size_t>(end_ - next_) >= size) {
        // After a failed charge the recursive call takes the failed branch and zero-fills `out`.
        if (!charge(size)) return take(out, size);
        std::memcpy(dst, next_, size);
        next_ += size;
        return true;
    }
    if (fd_ < 0) {
        fail(std::string(kSliceEof));
        return take(out, size);
    }
    // The whole size is charged before any byte is copied, so a value spanning refills is budgeted
    // once.
    if (!charge(size)) return take(out, size);
    while (size > 0) {
        // Only the part not yet copied is zero-filled, since `dst` and `size` have advanced.
        if (next_ == end_ && !refill()) return take(dst, size);
        const std::size_t n = std::min(size, static_cast<std::size_t>(end_ - next_));
        std::memcpy(dst, next_, n);
        next_ += n;
        dst += n;
        size -= n;
    }
    return true;
}

std::uint64_t Reader::fixed_le(std::size_t bytes) {
    std::uint8_t le[8] = {0};
    // The same conditions `take` checks, inlined for the common case; otherwise `take` copies or
    // zero-fills `le`, so a failure yields 0.
    if (static_cast<std::size_t>(end_ - next_) >= bytes && !error_ && (fd_ < 0 || budget_ >= bytes)) {
        if (fd_ >= 0) budget_ -= bytes;
        std::memcpy(le, next_, bytes);
        next_ += bytes;
    } else {
        take(le, bytes);
    }
    std::uint64_t value = 0;
    // Bytes assemble from the last down: {0x34, 0x12} gives 0x1234.
    for (std::size_t i = bytes; i-- > 0;) value = (value << 8) | le[i];
    return value;
}

std::uint64_t Reader::wide_uint(std::uint8_t first) {
    // Ids above 250 take the two- and four-byte forms: read them straight from
    // the buffer when they are whole there.
    if constexpr (std::endian::native == std::endian::little) {
        // Width 0 (254, 255) falls through to the switch, which reports them; on other byte orders
        // every form goes through `fixed_le`.
        const std::size_t width = first == 251 ? 2 : first == 252 ? 4 : first == 253 ? 8 : 0;
        if (width != 0 && static_cast<std::size_t>(end_ - next_) >= width && (fd_ < 0 || budget_ >= width)) {
            if (fd_ >= 0) budget_ -= width;
            std::uint64_t value;
            if (width == 2) {
                std::uint16_t v;
                std::memcpy(&v, next_, 2);
                value = v;
            } else if (width == 4) {
                std::uint32_t v;
                std::memcpy(&v, next_, 4);
                value = v;
            } else {
                std::memcpy(&value, next_, 8);
            }
            next_ += width;
            return value;
        }
    }
    switch (first) {
        case 251: return fixed_le(2);
        case 252: return fixed_le(4);
        case 253: return fixed_le(8);
        case 254:
            fail("Invalid value (u128 range): you may have a version or configuration disagreement?");
            return 0;
        case 255:
            fail("Byte 255 is treated as an extension point; it should not be encoding anything. "
                 "Do you have a mismatched version or configuration?");
            return 0;
        default: return first;
    }
}

std::uint32_t Reader::out_of_range_u32(std::uint64_t value) {
    fail(out_of_range("u32", value));
    return 0;
}

std::uint16_t Reader::u16() {
    const std::uint64_t value = uint();
    // For example 70000 fails and 0 is returned, like any failed read.
    if (value > 0xFFFF) {
        fail(out_of_range("u16", value));
        return 0;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint8_t Reader::byte_slow() {
    std::uint8_t b = 0;
    take(&b, 1);
    return b;
}

bool Reader::boolean() {
    const std::uint8_t b = byte();
    // A byte above 1 fails yet still decodes as false.
    if (b > 1) fail("invalid u8 while decoding bool, expected 0 or 1, found " + std::to_string(b));
    return b == 1;
}

bool Reader::tag() {
    const std::uint8_t b = byte();
    if (b > 1) fail("tag for enum is not valid, found " + std::to_string(b));
    return b == 1;
}

float Reader::f32() { return std::bit_cast<float>(static_cast<std::uint32_t>(fixed_le(4))); }

std::uint32_t Reader::variant(std::uint32_t count) {
    const std::uint32_t value = u32();
    // After an earlier failure the value is 0 and is returned as it is, without a second message.
    if (ok() && value >= count) {
        fail("invalid value: integer `" + std::to_string(value) + "`, expected variant index 0 <= i < " +
             std::to_string(count));
        return 0;
    }
    return value;
}

void Reader::raw(std::uint8_t* out, std::size_t size) { take(out, size); }

void Reader::read_text(std::string& out, bool kept) {
    out.clear();
    // An unfinished length prefix leaves `out` empty.
    const std::uint64_t length = uint();
    if (!ok()) return;
    if (fd_ < 0) {
        // In memory the length is checked against the remaining slice before anything is copied.
        if (length > static_cast<std::uint64_t>(end_ - next_)) {
            fail(std::string(kSliceShortText));
            return;
        }
        out.assign(reinterpret_cast<const char*>(next_), length);
        next_ += length;
    } else {
        // A file charges the whole length first, so a corrupt length above the budget fails before
        // any allocation.
        if (!charge(length)) return;
        // The budget bounds the length; the text still grows only with bytes read.
        out.reserve(std::min<std::uint64_t>(length, kMaxReserveBytes));
        std::uint64_t left = length;
        while (left > 0) {
            if (next_ == end_ && !refill()) {
                // `refill` has already recorded why; a partial text is not handed back.
                out.clear();
                return;
            }
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, end_ - next_));
            out.append(reinterpret_cast<const char*>(next_), n);
            next_ += n;
            left -= n;
        }
    }
    // Promised once read, so that a length the input cannot hold fails at its
    // end, as any value cut short does.
    if (kept && !promise(length)) {
        out.clear();
        return;
    }
    // The quick check passes almost every text; the error's wording is only
    // worked out for a text that fails it.
    if (text::is_valid_utf8(out)) return;
    if (const std::optional<std::string> bad = text::utf8_error(out)) {
        fail("string is not valid utf8: " + *bad);
        out.clear();
    }
}

std::string Reader::text() {
    std::string out;
    read_text(out, true);
    return out;
}

// Dropped texts promise nothing and reuse `scratch_`'s capacity, so skipping many texts allocates
// at most once for the longest.
void Reader::skip_text() { read_text(scratch_, false); }

void Reader::expect_end() {
    // Only slices are checked: a file may hold bytes after the last value read.
    if (ok() && fd_ < 0 && next_ != end_) fail("Slice had bytes remaining after deserialization");
}

}  // namespace tarvelline::codec
