#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::tokenizer {

enum class Encoding : std::uint8_t { O200kBase, Cl100kBase };

std::string_view encoding_name(Encoding e);

// A byte-pair encoder over one embedded vocabulary: counts the tokens of the
// ordinary encoding (special-token texts are plain text). Immutable once built,
// so one instance serves every thread without locks.
class BytePairEncoder {
public:
    // Builds the tables from a vocabulary blob in the generator's layout. Returns
    // null when the blob is malformed (every read of it is bounds-checked).
    static std::unique_ptr<BytePairEncoder> build(Encoding encoding, std::span<const std::uint8_t> blob);

    Encoding encoding() const { return encoding_; }
    std::size_t vocabulary_size() const { return token_count_; }

    // Token count of `text`. Throws std::bad_alloc only.
    std::uint64_t count(std::string_view text) const;

    // Token count of one pre-tokenized piece.
    std::uint32_t count_piece(const std::uint8_t* p, std::size_t len) const;

    // Rank of the token with exactly these bytes, or kNoRank.
    static constexpr std::uint32_t kNoRank = 0xFFFFFFFFu;
    std::uint32_t rank_of(const std::uint8_t* p, std::size_t len) const;

    // The two merge strategies behind count_piece (len >= 2): a scan of adjacent
    // pairs for short pieces and rank buckets for long ones. Both give the same
    // count for any piece; public so that they can be checked against each other.
    std::uint32_t merge_small(const std::uint8_t* p, std::size_t len) const;
    std::uint32_t merge_large(const std::uint8_t* p, std::size_t len) const;
    static constexpr std::size_t kSmallPiece = 64;

private:
    struct Slot {
        std::uint64_t head;      // first (up to) 8 bytes, zero-padded
        std::uint32_t rank;
        std::uint32_t location;  // offset of the token's bytes << 8 | length; 0 marks an empty slot
    };
    struct SlotTableDeleter {
        void operator()(Slot* p) const;
    };

    explicit BytePairEncoder(Encoding e) : encoding_(e) {}
    std::uint32_t pair_rank(const std::uint8_t* p) const { return pair_ranks_[(std::size_t{p[0]} << 8) | p[1]]; }

    Encoding encoding_;
    const std::uint8_t* bytes_ = nullptr;  // the token bytes inside the embedded blob
    std::size_t token_count_ = 0;
    std::vector<std::uint32_t> pair_ranks_;  // 65536 ranks of two-byte tokens
    std::unique_ptr<Slot[], SlotTableDeleter> slots_;  // open addressing, linear probing
    std::uint64_t slot_mask_ = 0;
    std::size_t max_token_len_ = 0;
};

}  // namespace tarvelline::tokenizer
