#include "parser/dense_language.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "parser/language_record.hpp"

// The runtime's own definition of the language record.
#include "parser.h"
#include "system/fork_guard.hpp"

namespace tarvelline::parser {
namespace {

struct DenseLanguage {
    TSLanguage language;
    std::vector<std::uint16_t> table;
};

std::unique_ptr<DenseLanguage> build_dense(const TSLanguage* grammar) {
    auto dense = std::make_unique<DenseLanguage>();
    copy_language_record(*grammar, dense->language);
    const std::size_t symbols = grammar->symbol_count;
    const std::size_t states = grammar->state_count;
    const std::size_t large = grammar->large_state_count;
    dense->table.assign(states * symbols, 0);
    if (large > 0) std::memcpy(dense->table.data(), grammar->parse_table, large * symbols * sizeof(std::uint16_t));
    std::vector<bool> listed(symbols);
    for (std::size_t state = large; state < states; ++state) {
        const std::uint16_t* data = &grammar->small_parse_table[grammar->small_parse_table_map[state - large]];
        std::uint16_t* row = &dense->table[state * symbols];
        listed.assign(symbols, false);
        const std::uint16_t groups = *data++;
        for (std::uint16_t g = 0; g < groups; ++g) {
            const std::uint16_t value = *data++;
            const std::uint16_t count = *data++;
            for (std::uint16_t i = 0; i < count; ++i, ++data) {
                // A lookup takes the first group that lists the symbol.
                if (*data < symbols && !listed[*data]) {
                    listed[*data] = true;
                    row[*data] = value;
                }
            }
        }
    }
    dense->language.parse_table = dense->table.data();
    dense->language.large_state_count = grammar->state_count;
    return dense;
}

struct Slot {
    const TSLanguage* grammar = nullptr;
    bool building = false;
    bool failed = false;
    std::unique_ptr<DenseLanguage> dense;
};

// Never destroyed: parsers on worker threads may outlive static destruction.
std::mutex slots_lock;
std::vector<std::unique_ptr<Slot>>* const all_slots = new std::vector<std::unique_ptr<Slot>>;

// A fork waits until no thread holds the lock, which the child could never
// have again otherwise. A table being built then stays "building" in the
// child, which parses with the grammar itself.
std::mutex& slots_mutex() {
    static system::ProcessValue<std::mutex*> mutex;
    return *mutex.get([] {
        system::add_fork_hooks({[] { slots_lock.lock(); }, [] { slots_lock.unlock(); }, [] { slots_lock.unlock(); }});
        return &slots_lock;
    });
}
std::vector<std::unique_ptr<Slot>>& slots() { return *all_slots; }

}  // namespace

const TSLanguage* dense_parse_language(const TSLanguage* grammar) {
    if (grammar == nullptr || grammar->abi_version < 13 || grammar->abi_version > 15) return grammar;
    if (grammar->large_state_count >= grammar->state_count) return grammar;
    Slot* slot = nullptr;
    {
        std::lock_guard lock(slots_mutex());
        for (const auto& s : slots())
            if (s->grammar == grammar) slot = s.get();
        if (slot == nullptr) {
            slots().push_back(std::make_unique<Slot>());
            slot = slots().back().get();
            slot->grammar = grammar;
        }
        if (slot->dense) return &slot->dense->language;
        if (slot->failed) return grammar;
        if (slot->building) return nullptr;
        slot->building = true;
    }
    // Built without the lock: the large tables take tens of milliseconds,
    // and a thread that asks meanwhile goes on with the grammar itself.
    std::unique_ptr<DenseLanguage> dense;
    try {
        dense = build_dense(grammar);
    } catch (...) {
        // Only a speed-up: without it the grammar itself parses.
    }
    std::lock_guard lock(slots_mutex());
    slot->building = false;
    if (!dense) {
        slot->failed = true;
        return grammar;
    }
    slot->dense = std::move(dense);
    return &slot->dense->language;
}

const TSLanguage* original_grammar(const TSLanguage* language) {
    std::lock_guard lock(slots_mutex());
    for (const auto& s : slots())
        if (s->dense && &s->dense->language == language) return s->grammar;
    return language;
}

}  // namespace tarvelline::parser
