/*
 * Encodes values by appending bytes to `out_`; with a sink, `put` and `raw` hand the buffer to it
 * whenever 8 KiB have gathered, and the caller writes the rest.
 */
#include "codec/writer.hpp"

#include <bit>
#include <cstring>

#include "system/os_error.hpp"

namespace tarvelline::codec {

void Writer::put_le(std::uint64_t value, std::size_t bytes) {
    char le[8];
    for (std::size_t i = 0; i < bytes; ++i) le[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    raw(std::string_view(le, bytes));
}

// Shortest form always: 300 becomes 251, 0x2C, 0x01; 250 is a single byte.
void Writer::uint(std::uint64_t value) {
    if (value <= 250) {
        put(static_cast<char>(value));
    } else if (value <= 0xFFFF) {
        put(static_cast<char>(251));
        put_le(value, 2);
    } else if (value <= 0xFFFFFFFFu) {
        put(static_cast<char>(252));
        put_le(value, 4);
    } else {
        put(static_cast<char>(253));
        put_le(value, 8);
    }
}

void Writer::f32(float value) { put_le(std::bit_cast<std::uint32_t>(value), 4); }

void Writer::text(std::string_view value) {
    uint(value.size());
    raw(value);
}

void Writer::raw(std::string_view bytes) {
    out_.append(bytes);
    if (sink_ && out_.size() >= kBufferSize) spill();
}

void Writer::spill() {
    if (!error_) {
        if (const std::optional<int> err = sink_->write_all(out_)) {
            error_ = CodecError{"io error: " + system::os_error_text(*err)};
        }
    }
    // Cleared even after a failure, so the buffer stays small and later values are dropped rather
    // than kept.
    out_.clear();
}

}  // namespace tarvelline::codec
