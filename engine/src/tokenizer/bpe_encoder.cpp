#include "tokenizer/bpe_encoder.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <queue>

#include <sys/mman.h>

#include "tokenizer/pretokenizer.hpp"

namespace tarvelline::tokenizer {
namespace {

constexpr char kMagic[8] = {'T', 'V', 'B', 'P', 'E', '0', '0', '1'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kDead = 0xFFFFFFFEu;

std::uint32_t read_u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

std::uint64_t load_head(const std::uint8_t* p, std::size_t len) {
    std::uint64_t h = 0;
    std::memcpy(&h, p, std::min<std::size_t>(len, 8));
    return h;
}

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

std::uint64_t hash_key(const std::uint8_t* p, std::size_t len, std::uint64_t head) {
    std::uint64_t h = head ^ (len * 0x9E3779B97F4A7C15ull);
    for (std::size_t i = 8; i < len; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + i, std::min<std::size_t>(len - i, 8));
        h = mix(h) ^ w;
    }
    return mix(h);
}

// A per-thread memo of the counts of short pieces. Source text repeats its words,
// keywords and indentation endlessly, and a hit here (in L1/L2) saves a lookup in
// the large token table, which misses the cache. Keys are the piece bytes
// themselves, so a hit is always exact.
class PieceMemo {
public:
    static constexpr std::size_t kMaxLen = 16;

    // The memoised count, or 0 when the piece is not held.
    std::uint32_t find(const std::uint8_t* p, std::size_t len, std::size_t& slot) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, p, std::min<std::size_t>(len, 8));
        if (len > 8) std::memcpy(&b, p + 8, len - 8);
        slot = static_cast<std::size_t>(mix(a * 0x9E3779B97F4A7C15ull ^ b ^ (len << 56)) >> (64 - kBits));
        const Entry& e = entries_[slot];
        return e.a == a && e.b == b && e.len == len ? e.count : 0;
    }

    void store(std::size_t slot, const std::uint8_t* p, std::size_t len, std::uint32_t count) {
        Entry& e = entries_[slot];
        e.a = e.b = 0;
        std::memcpy(&e.a, p, std::min<std::size_t>(len, 8));
        if (len > 8) std::memcpy(&e.b, p + 8, len - 8);
        e.len = static_cast<std::uint32_t>(len);
        e.count = count;
    }

private:
    static constexpr unsigned kBits = 14;
    struct Entry {
        std::uint64_t a = 0, b = 0;
        std::uint32_t len = 0;  // 0: empty (no piece is empty)
        std::uint32_t count = 0;
    };
    Entry entries_[std::size_t{1} << kBits];
};

// One memo per thread and encoding, allocated on the thread's first count.
PieceMemo& piece_memo(Encoding e) {
    thread_local std::unique_ptr<PieceMemo> memos[2];
    auto& memo = memos[static_cast<std::size_t>(e)];
    if (!memo) memo = std::make_unique<PieceMemo>();
    return *memo;
}

template <std::size_t (*PieceEnd)(const std::uint8_t*, std::size_t, std::size_t)>
std::uint64_t count_pieces(const BytePairEncoder& enc, PieceMemo& memo, const std::uint8_t* s, std::size_t n) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t e = PieceEnd(s, n, i);
        const std::size_t len = e - i;
        if (len == 1) {
            ++total;
        } else if (len <= PieceMemo::kMaxLen) {
            std::size_t slot;
            std::uint32_t c = memo.find(s + i, len, slot);
            if (c == 0) {
                c = enc.count_piece(s + i, len);
                memo.store(slot, s + i, len, c);
            }
            total += c;
        } else {
            total += enc.count_piece(s + i, len);
        }
        i = e;
    }
    return total;
}

}  // namespace

std::string_view encoding_name(Encoding e) {
    return e == Encoding::O200kBase ? "o200k_base" : "cl100k_base";
}

void BytePairEncoder::SlotTableDeleter::operator()(Slot* p) const { std::free(p); }

std::unique_ptr<BytePairEncoder> BytePairEncoder::build(Encoding encoding, std::span<const std::uint8_t> blob) {
    if (blob.size() < kHeaderSize || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) return nullptr;
    const std::uint64_t count = read_u32(blob.data() + 8);
    const std::uint64_t byte_count = read_u32(blob.data() + 12);
    if (count == 0 || kHeaderSize + 4 * (count + 1) + byte_count != blob.size()) return nullptr;
    // A slot packs a token's offset into 24 bits and its length into 8.
    if (byte_count >= (std::uint64_t{1} << 24)) return nullptr;
    const std::uint8_t* offsets = blob.data() + kHeaderSize;
    if (read_u32(offsets) != 0 || read_u32(offsets + 4 * count) != byte_count) return nullptr;

    std::unique_ptr<BytePairEncoder> enc(new BytePairEncoder(encoding));
    enc->bytes_ = offsets + 4 * (count + 1);
    enc->token_count_ = count;

    // At most half full, for short probe runs. The table is the bulk of the
    // encoder's memory and every lookup lands at random in it: huge pages, where
    // the system offers them, save both page faults at build and TLB misses later.
    const std::size_t capacity = std::bit_ceil(static_cast<std::size_t>(count) * 2 + 1);
    const std::size_t table_bytes = capacity * sizeof(Slot);
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    void* table = std::aligned_alloc(kHugePage, (table_bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (!table) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(table, table_bytes, MADV_HUGEPAGE);
#endif
    std::memset(table, 0, table_bytes);
    enc->slots_.reset(static_cast<Slot*>(table));
    enc->slot_mask_ = capacity - 1;
    enc->pair_ranks_.assign(65536, kNoRank);

    // The generator refuses duplicate tokens, so none is looked for here.
    std::uint32_t begin = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint32_t end = read_u32(offsets + 4 * (r + 1));
        if (end <= begin || end > byte_count || end - begin > 255) return nullptr;
        const std::uint8_t* p = enc->bytes_ + begin;
        const std::size_t len = end - begin;
        const std::uint64_t head = load_head(p, len);
        std::uint64_t i = hash_key(p, len, head) & enc->slot_mask_;
        while (enc->slots_[i].location != 0) i = (i + 1) & enc->slot_mask_;
        enc->slots_[i] = Slot{head, r, begin << 8 | static_cast<std::uint32_t>(len)};
        if (len == 2) enc->pair_ranks_[(std::size_t{p[0]} << 8) | p[1]] = r;
        enc->max_token_len_ = std::max(enc->max_token_len_, len);
        begin = end;
    }
    // Merging starts from single bytes, so each of them must be a token.
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (enc->rank_of(&byte, 1) == kNoRank) return nullptr;
    }
    return enc;
}

std::uint32_t BytePairEncoder::rank_of(const std::uint8_t* p, std::size_t len) const {
    if (len == 0 || len > max_token_len_) return kNoRank;
    const std::uint64_t head = load_head(p, len);
    for (std::uint64_t i = hash_key(p, len, head) & slot_mask_;; i = (i + 1) & slot_mask_) {
        const Slot& s = slots_[i];
        if (s.location == 0) return kNoRank;
        if (s.head == head && (s.location & 0xFF) == len &&
            (len <= 8 || std::memcmp(bytes_ + (s.location >> 8) + 8, p + 8, len - 8) == 0))
            return s.rank;
    }
}

std::uint32_t BytePairEncoder::count_piece(const std::uint8_t* p, std::size_t len) const {
    if (len <= 1) return static_cast<std::uint32_t>(len);
    if (len == 2) return pair_rank(p) != kNoRank ? 1 : 2;
    if (rank_of(p, len) != kNoRank) return 1;
    // The pair scan is quadratic but fastest for the short pieces of ordinary text;
    // a long run of one letter is a single piece and needs the O(n log n) merge.
    return len <= kSmallPiece ? merge_small(p, len) : merge_large(p, len);
}

// Repeatedly merges the adjacent pair whose joined bytes have the lowest rank,
// the leftmost one on ties, until no adjacent pair is a token.
std::uint32_t BytePairEncoder::merge_small(const std::uint8_t* p, std::size_t len) const {
    if (len < 2) return static_cast<std::uint32_t>(len);
    if (len > kSmallPiece) return merge_large(p, len);
    std::uint32_t starts[kSmallPiece + 1];
    std::uint32_t ranks[kSmallPiece];
    for (std::size_t i = 0; i + 1 < len; ++i) ranks[i] = pair_rank(p + i);
    ranks[len - 1] = kNoRank;
    for (std::size_t i = 0; i <= len; ++i) starts[i] = static_cast<std::uint32_t>(i);
    std::size_t parts = len;
    for (;;) {
        std::uint32_t best = kNoRank;
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < parts; ++i) {
            if (ranks[i] < best) {
                best = ranks[i];
                at = i;
            }
        }
        if (best == kNoRank) break;
        std::memmove(&starts[at + 1], &starts[at + 2], (parts - at - 1) * sizeof starts[0]);
        std::memmove(&ranks[at + 1], &ranks[at + 2], (parts - at - 2) * sizeof ranks[0]);
        --parts;
        ranks[at] = at + 1 < parts ? rank_of(p + starts[at], starts[at + 2] - starts[at]) : kNoRank;
        if (at > 0) ranks[at - 1] = rank_of(p + starts[at - 1], starts[at + 1] - starts[at - 1]);
    }
    return static_cast<std::uint32_t>(parts);
}

// The same merge order for long pieces, in O(n log n). Pending pairs wait in
// buckets by rank (an ordered map); the lowest bucket is taken as a batch and
// merged left to right. Merging a pair of rank r only creates pairs whose bytes
// contain token r, which in a vocabulary built by merging rank above r and go to
// their buckets; a new pair that ranks at or below r all the same goes to a small
// heap, and each step merges whichever of heap top and batch front is lower by
// (rank, position). A pending entry is stale once its part's pair rank changed: a
// part's pair only ever grows, and a longer byte string is a different token.
std::uint32_t BytePairEncoder::merge_large(const std::uint8_t* p, std::size_t len) const {
    if (len < 2) return static_cast<std::uint32_t>(len);
    const auto n = static_cast<std::uint32_t>(len);
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // next[i] is the start of the part after part i (n at the end), so it is also
    // where part i ends.
    std::unique_ptr<std::uint32_t[]> next(new std::uint32_t[n]);
    std::unique_ptr<std::uint32_t[]> prev(new std::uint32_t[n]);
    std::unique_ptr<std::uint32_t[]> rank(new std::uint32_t[n]);

    // Consumed buckets' buffers are reused for new ones, and the last bucket
    // pushed to is remembered: runs of equal pairs push to it in turn.
    std::map<std::uint32_t, std::vector<std::uint32_t>> buckets;
    std::vector<std::vector<std::uint32_t>> spare;
    std::uint32_t last_rank = kNoRank;
    std::vector<std::uint32_t>* last_bucket = nullptr;
    auto bucket = [&](std::uint32_t r) -> std::vector<std::uint32_t>& {
        if (r == last_rank) return *last_bucket;
        const auto [it, created] = buckets.try_emplace(r);
        if (created && !spare.empty()) {
            it->second = std::move(spare.back());
            spare.pop_back();
        }
        last_rank = r;
        last_bucket = &it->second;
        return it->second;
    };
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> low;
    auto entry = [](std::uint32_t r, std::uint32_t at) { return std::uint64_t{r} << 32 | at; };

    for (std::uint32_t i = 0; i < n; ++i) {
        next[i] = i + 1;
        prev[i] = i == 0 ? kNone : i - 1;
        rank[i] = i + 1 < n ? pair_rank(p + i) : kNoRank;
        if (rank[i] != kNoRank) bucket(rank[i]).push_back(i);
    }

    std::uint32_t parts = n;
    std::vector<std::uint32_t> batch;
    std::size_t front = 0;
    std::uint32_t r = 0;  // rank of the batch
    auto set_rank = [&](std::uint32_t at, std::uint32_t new_rank) {
        rank[at] = new_rank;
        if (new_rank == kNoRank) return;
        if (new_rank > r) bucket(new_rank).push_back(at);
        else low.push(entry(new_rank, at));
    };
    for (;;) {
        if (front == batch.size() && low.empty()) {
            if (buckets.empty()) break;
            const auto lowest = buckets.begin();
            r = lowest->first;
            batch.swap(lowest->second);
            spare.push_back(std::move(lowest->second));
            spare.back().clear();
            buckets.erase(lowest);
            if (last_rank == r) last_rank = kNoRank;
            if (!std::is_sorted(batch.begin(), batch.end())) std::sort(batch.begin(), batch.end());
            front = 0;
        }
        std::uint32_t i;
        std::uint32_t want;
        if (!low.empty() && (front == batch.size() || low.top() < entry(r, batch[front]))) {
            want = static_cast<std::uint32_t>(low.top() >> 32);
            i = static_cast<std::uint32_t>(low.top());
            low.pop();
        } else {
            want = r;
            i = batch[front++];
        }
        if (rank[i] != want) continue;
        const std::uint32_t j = next[i];
        next[i] = next[j];
        if (next[j] < n) prev[next[j]] = i;
        rank[j] = kDead;
        --parts;
        const std::uint32_t after = next[i];
        set_rank(i, after < n ? rank_of(p + i, next[after] - i) : kNoRank);
        if (prev[i] != kNone) set_rank(prev[i], rank_of(p + prev[i], next[i] - prev[i]));
    }
    return parts;
}

std::uint64_t BytePairEncoder::count(std::string_view text) const {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    PieceMemo& memo = piece_memo(encoding_);
    return encoding_ == Encoding::O200kBase ? count_pieces<o200k_piece_end>(*this, memo, s, text.size())
                                            : count_pieces<cl100k_piece_end>(*this, memo, s, text.size());
}

}  // namespace tarvelline::tokenizer
