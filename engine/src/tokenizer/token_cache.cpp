#include "tokenizer/token_cache.hpp"

#include <array>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>

#include "system/fork_guard.hpp"
#include "tokenizer/siphash.hpp"

namespace tarvelline::tokenizer {
namespace {

struct Key {
    std::uint64_t hash;
    model::TokenModel model;
    bool operator==(const Key&) const = default;
};

// The text hash is already uniform; fold the model in and spread it.
std::uint64_t mix_key(const Key& k) {
    std::uint64_t x = k.hash ^ (static_cast<std::uint64_t>(k.model) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

struct KeyHash {
    std::size_t operator()(const Key& k) const { return static_cast<std::size_t>(mix_key(k)); }
};

constexpr std::size_t kShardBits = 6;
constexpr std::size_t kShards = std::size_t{1} << kShardBits;

struct alignas(64) Shard {
    mutable std::shared_mutex lock;
    std::unordered_map<Key, std::uint32_t, KeyHash> map;
};

class TokenCache {
public:
    std::optional<std::uint32_t> get(const Key& k) const {
        const Shard& s = shard(k);
        std::shared_lock guard(s.lock);
        const auto it = s.map.find(k);
        if (it == s.map.end()) return std::nullopt;
        return it->second;
    }

    void put(const Key& k, std::uint32_t count) {
        evict_if_full();
        Shard& s = shard(k);
        std::unique_lock guard(s.lock);
        s.map.insert_or_assign(k, count);
    }

    // Around a fork only (cache()). In the child the locks are made afresh
    // rather than unlocked: a reader-writer lock knows its writer by thread
    // id, which the child's one thread does not share with the parent's.
    void lock_all() {
        for (Shard& s : shards_) s.lock.lock();
    }
    void unlock_all() {
        for (Shard& s : shards_) s.lock.unlock();
    }
    void renew_locks() {
        for (Shard& s : shards_) new (&s.lock) std::shared_mutex();
    }

    std::size_t size() const {
        std::size_t total = 0;
        for (const Shard& s : shards_) {
            std::shared_lock guard(s.lock);
            total += s.map.size();
        }
        return total;
    }

private:
    // Empties the whole cache, shard by shard, once it holds the limit: cheap to
    // decide and bounded, at the cost of recounting recent texts.
    void evict_if_full() {
        if (size() < kTokenCacheLimit) return;
        for (Shard& s : shards_) {
            std::unique_lock guard(s.lock);
            s.map.clear();
        }
    }

    Shard& shard(const Key& k) { return shards_[mix_key(k) >> (64 - kShardBits)]; }
    const Shard& shard(const Key& k) const { return shards_[mix_key(k) >> (64 - kShardBits)]; }

    std::array<Shard, kShards> shards_;
};

TokenCache* the_cache = nullptr;  // set once, before the fork hooks that use it

TokenCache& cache() {
    static system::ProcessValue<TokenCache*> instance;
    return *instance.get([] {
        the_cache = new TokenCache();  // never destroyed: worker threads may outlive exit
        // A fork waits until no thread holds a shard: the child has only the
        // forking thread, and a shard held by any other would never be let go there.
        system::add_fork_hooks({[] { the_cache->lock_all(); }, [] { the_cache->unlock_all(); },
                                [] { the_cache->renew_locks(); }});
        return the_cache;
    });
}

}  // namespace

std::uint64_t hash_text_for_cache(std::string_view text) {
    SipHasher13 h(0, 0);
    h.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::uint8_t terminator = 0xFF;
    h.write(&terminator, 1);
    return h.finish();
}

std::optional<std::uint32_t> token_cache_get(std::uint64_t text_hash, model::TokenModel model) {
    return cache().get(Key{text_hash, model});
}

void token_cache_put(std::uint64_t text_hash, model::TokenModel model, std::uint32_t count) {
    cache().put(Key{text_hash, model}, count);
}

std::size_t token_cache_size() { return cache().size(); }

}  // namespace tarvelline::tokenizer
