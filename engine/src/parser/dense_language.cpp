#include "parser/dense_language.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The runtime's own definition of the language record.
#include "parser.h"

namespace tarvelline::parser {
namespace {

struct DenseLanguage {
    TSLanguage language;
    std::vector<std::uint16_t> table;
};

// The bytes of the record that a grammar of this ABI version defines; the
// runtime reads no field past them for such a grammar.
std::size_t record_bytes(std::uint32_t abi) {
    if (abi >= 15) return sizeof(TSLanguage);
    if (abi == 14) return offsetof(TSLanguage, name);
    return offsetof(TSLanguage, primary_state_ids);
}

std::unique_ptr<DenseLanguage> build_dense(const TSLanguage* grammar) {
    auto dense = std::make_unique<DenseLanguage>();
    std::memset(static_cast<void*>(&dense->language), 0, sizeof(TSLanguage));
    std::memcpy(static_cast<void*>(&dense->language), grammar, record_bytes(grammar->abi_version));
    const std::size_t symbols = grammar->symbol_count;
    const std::size_t states = grammar->state_count;
    const std::size_t large = grammar->large_state_count;
    dense->table.assign(states * symbols, 0);
    if (large > 0) std::memcpy(dense->table.data(), grammar->parse_table, large * symbols * sizeof(std::uint16_t));
    for (std::size_t state = large; state < states; ++state) {
        const std::uint16_t* data = &grammar->small_parse_table[grammar->small_parse_table_map[state - large]];
        std::uint16_t* row = &dense->table[state * symbols];
        const std::uint16_t groups = *data++;
        for (std::uint16_t g = 0; g < groups; ++g) {
            const std::uint16_t value = *data++;
            const std::uint16_t count = *data++;
            for (std::uint16_t i = 0; i < count; ++i, ++data) {
                // A lookup takes the first group that lists the symbol.
                if (*data < symbols && row[*data] == 0) row[*data] = value;
            }
        }
    }
    dense->language.parse_table = dense->table.data();
    dense->language.large_state_count = grammar->state_count;
    return dense;
}

}  // namespace

const TSLanguage* dense_parse_language(const TSLanguage* grammar) {
    if (grammar == nullptr || grammar->abi_version < 13 || grammar->abi_version > 15) return grammar;
    if (grammar->large_state_count >= grammar->state_count) return grammar;
    static std::mutex mutex;
    static std::vector<std::pair<const TSLanguage*, std::unique_ptr<DenseLanguage>>> built;
    std::lock_guard lock(mutex);
    for (const auto& [original, dense] : built)
        if (original == grammar) return &dense->language;
    built.emplace_back(grammar, build_dense(grammar));
    return &built.back().second->language;
}

}  // namespace tarvelline::parser
