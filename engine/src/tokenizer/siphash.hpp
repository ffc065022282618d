/*
 * Implements SipHash with C compression rounds per 8-byte word and D finalization rounds, as an
 * incremental hasher. write may be called any number of times with any split of the input and
 * gives the same result as one call with all the bytes. finish pads the tail and returns the
 * 64-bit value.
 */
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvelline::tokenizer {

// Streaming SipHash-c-d (64-bit output) over little-endian 8-byte words.
template <int C, int D>
class SipHasher {
public:
    SipHasher(std::uint64_t k0, std::uint64_t k1)
        : v0_(k0 ^ 0x736f6d6570736575ull),
          v1_(k1 ^ 0x646f72616e646f6dull),
          v2_(k0 ^ 0x6c7967656e657261ull),
          v3_(k1 ^ 0x7465646279746573ull) {}

    void write(const std::uint8_t* p, std::size_t len) {
        total_ += len;
        // Tops up the partial word from earlier calls first. Example: with 5 bytes pending, a
        // 10-byte write uses 3 to complete and compress the word, then keeps the other 7 as
        // pending.
        if (pending_ != 0) {
            while (pending_ < 8 && len != 0) {
                buf_[pending_++] = *p++;
                --len;
            }
            if (pending_ < 8) return;
            compress(load(buf_));
            pending_ = 0;
        }
        for (; len >= 8; p += 8, len -= 8) compress(load(p));
        // Fewer than 8 bytes remain here, so pending_ is always below 8 between calls.
        std::memcpy(buf_, p, len);
        pending_ = len;
    }

    std::uint64_t finish() {
        std::uint8_t last[8] = {};
        std::memcpy(last, buf_, pending_);
        // Only the low 8 bits of the total length go into the last byte, which is never one of the
        // at most 7 pending bytes.
        last[7] = static_cast<std::uint8_t>(total_);
        compress(load(last));
        // finish changes the state, so calling it a second time gives a different value.
        v2_ ^= 0xff;
        for (int i = 0; i < D; ++i) round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    static std::uint64_t load(const std::uint8_t* p) {
        std::uint64_t m;
        std::memcpy(&m, p, 8);
        // Words are read little-endian, so big-endian hosts swap the bytes to give the same hash.
        if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
        return m;
    }
    void round() {
        v0_ += v1_; v1_ = std::rotl(v1_, 13); v1_ ^= v0_; v0_ = std::rotl(v0_, 32);
        v2_ += v3_; v3_ = std::rotl(v3_, 16); v3_ ^= v2_;
        v0_ += v3_; v3_ = std::rotl(v3_, 21); v3_ ^= v0_;
        v2_ += v1_; v1_ = std::rotl(v1_, 17); v1_ ^= v2_; v2_ = std::rotl(v2_, 32);
    }
    void compress(std::uint64_t m) {
        v3_ ^= m;
        for (int i = 0; i < C; ++i) round();
        v0_ ^= m;
    }

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint8_t buf_[8] = {};
    std::size_t pending_ = 0;
    std::uint64_t total_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;

}  // namespace tarvelline::tokenizer
