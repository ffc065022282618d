#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelline::text {

// Numbers distinct texts in first-seen order (0, 1, 2, ...): a flat
// open-addressing table for hot by-name lookups over many symbols. Texts are
// hashed with SipHash-1-3 under per-process random keys, so crafted names
// cannot pile up in one probe run. The table keeps views: every interned
// text must outlive it.
class TextIds {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    explicit TextIds(std::size_t expected = 0);

    // The id of `text`, and whether it was numbered just now.
    std::pair<std::uint32_t, bool> intern(std::string_view text);

    // The id of `text`, or kNone.
    std::uint32_t find(std::string_view text) const;

    std::size_t size() const { return texts_.size(); }
    std::string_view text(std::uint32_t id) const { return texts_[id]; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t id = kNone;
    };

    std::size_t probe(std::string_view text, std::uint64_t hash) const;
    void rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::vector<std::string_view> texts_;
};

// SipHash-1-3 of `text` under this process's random keys.
std::uint64_t keyed_text_hash(std::string_view text);

}  // namespace tarvelline::text
