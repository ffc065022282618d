#include "parser/guarded_grammar.hpp"

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "parser/language_record.hpp"
#include "parser/work_budget.hpp"

// The runtime's own definition of the language record.
#include "parser.h"

namespace tarvelline::parser {
namespace {

// Room for what a scanner writes past the runtime's buffer before it checks
// its bound (at most a few bytes in the scanners seen).
constexpr std::size_t kScannerStateRoom = 4 * TREE_SITTER_SERIALIZATION_BUFFER_SIZE;

unsigned serialize_within_buffer(unsigned (*serialize)(void*, char*), void* payload, char* buffer) {
    char room[kScannerStateRoom];
    const unsigned length = serialize(payload, room);
    if (length > TREE_SITTER_SERIALIZATION_BUFFER_SIZE) return 0;
    std::memcpy(buffer, room, length);
    return length;
}

// The runtime calls a grammar's functions with the lexer or the scanner's
// own state only, so each language has its own set of guards, which know the
// generated grammar they stand in front of.
template <std::size_t Index>
struct Guards {
    static inline const TSLanguage* generated = nullptr;

    static bool lex(TSLexer* lexer, TSStateId state) {
        return !thread_deadline_passed() && generated->lex_fn(lexer, state);
    }
    static bool scan(void* payload, TSLexer* lexer, const bool* valid_symbols) {
        return !thread_deadline_passed() && generated->external_scanner.scan(payload, lexer, valid_symbols);
    }
    static unsigned serialize(void* payload, char* buffer) {
        return serialize_within_buffer(generated->external_scanner.serialize, payload, buffer);
    }
    // Restoring a state may take time in proportion to all the scanner has
    // seen (bash keeps every heredoc it met); once the scanner is refused, the
    // state it would scan with no longer matters. The deadline never comes
    // back, so a state left out is never scanned with.
    static void deserialize(void* payload, const char* buffer, unsigned length) {
        if (!thread_deadline_passed()) generated->external_scanner.deserialize(payload, buffer, length);
    }

    static TSLanguage* build(const TSLanguage* grammar) {
        generated = grammar;
        // Never destroyed: parsers on worker threads may outlive static destruction.
        auto* copy = new TSLanguage;
        copy_language_record(*grammar, *copy);
        if (grammar->lex_fn != nullptr) copy->lex_fn = &lex;
        if (grammar->external_scanner.scan != nullptr) copy->external_scanner.scan = &scan;
        if (grammar->external_scanner.serialize != nullptr) copy->external_scanner.serialize = &serialize;
        if (grammar->external_scanner.deserialize != nullptr) copy->external_scanner.deserialize = &deserialize;
        return copy;
    }
};

using Builder = TSLanguage* (*)(const TSLanguage*);

template <std::size_t... Index>
constexpr std::array<Builder, sizeof...(Index)> builders(std::index_sequence<Index...>) {
    return {&Guards<Index>::build...};
}

struct Slot {
    std::once_flag once;
    const TSLanguage* guarded = nullptr;
};

}  // namespace

const TSLanguage* guarded_grammar(Language language, const TSLanguage* generated) {
    static constexpr auto kBuilders = builders(std::make_index_sequence<kLanguageCount>{});
    static std::array<Slot, kLanguageCount> slots;
    const auto index = static_cast<std::size_t>(language);
    if (generated == nullptr || index >= kLanguageCount) return nullptr;
    Slot& slot = slots[index];
    std::call_once(slot.once, [&] { slot.guarded = kBuilders[index](generated); });
    return slot.guarded;
}

}  // namespace tarvelline::parser
