/*
 * Implements the interning table: keyed_text_hash runs SipHash-1-3 under keys drawn once per
 * process, probe walks linearly from the hash's slot, and intern grows the table before an insert
 * would push it past half full, so every probe run ends at an empty slot.
 */
#include "text/text_ids.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

#include "system/fork_guard.hpp"

namespace tarvelline::text {

namespace {

struct Keys {
    std::uint64_t k0, k1;
};

const Keys& process_keys() {
    static system::ProcessValue<Keys> keys;
    return keys.get([] {
        std::random_device rd;
        // Two draws are combined into each 64-bit key word.
        auto word = [&] { return (std::uint64_t{rd()} << 32) ^ rd(); };
        return Keys{word(), word()};
    });
}

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
    return m;
}

std::size_t capacity_for(std::size_t count) {
    // Load factor at most 1/2.
    return std::bit_ceil(std::max<std::size_t>(16, count * 2));
}

}  // namespace

std::uint64_t keyed_text_hash(std::string_view text) {
    const Keys& k = process_keys();
    std::uint64_t v0 = k.k0 ^ 0x736f6d6570736575ull, v1 = k.k1 ^ 0x646f72616e646f6dull;
    std::uint64_t v2 = k.k0 ^ 0x6c7967656e657261ull, v3 = k.k1 ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
        v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
    };
    auto compress = [&](std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) compress(load_le(p, 8));
    // The last block takes the 0 to 7 leftover bytes and the length modulo 256 in its top byte; an
    // 11-byte text compresses one full block, then 3 bytes together with 11 << 56.
    compress(load_le(p, n) | (std::uint64_t{text.size() & 0xff} << 56));
    v2 ^= 0xff;
    // Three finalization rounds, after one round per block, make the 1-3 of SipHash-1-3.
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

TextIds::TextIds(std::size_t expected) {
    slots_.resize(capacity_for(expected));
    texts_.reserve(expected);
}

std::size_t TextIds::probe(std::string_view text, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.id == kNone || (s.hash == hash && texts_[s.id] == text)) return i;
    }
}

void TextIds::rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.id == kNone) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].id != kNone) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

std::pair<std::uint32_t, bool> TextIds::intern(std::string_view text) {
    const std::uint64_t hash = keyed_text_hash(text);
    std::size_t i = probe(text, hash);
    if (slots_[i].id != kNone) return {slots_[i].id, false};
    // With 16 slots the eighth text still fits and the ninth doubles the table to 32; the slot is
    // probed again because the mask changed.
    if ((texts_.size() + 1) * 2 > slots_.size()) {
        rehash(slots_.size() * 2);
        i = probe(text, hash);
    }
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(text);
    slots_[i] = Slot{hash, id};
    return {id, true};
}

std::uint32_t TextIds::find(std::string_view text) const {
    // A miss lands on an empty slot, whose id is kNone.
    return slots_[probe(text, keyed_text_hash(text))].id;
}

}  // namespace tarvelline::text
