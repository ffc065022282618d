/*
 * Copies a grammar's language record, keeping only the leading fields its ABI version defines and
 * zeros past them.
 */
#include "parser/language_record.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The runtime's own definition of the language record.
#include "parser.h"

namespace tarvelline::parser {
namespace {

// ABI 15 and up copy everything, 14 stops before name, older ones before primary_state_ids.
std::size_t record_bytes(std::uint32_t abi) {
    if (abi >= 15) return sizeof(TSLanguage);
    if (abi == 14) return offsetof(TSLanguage, name);
    return offsetof(TSLanguage, primary_state_ids);
}

}  // namespace

void copy_language_record(const TSLanguage& grammar, TSLanguage& into) {
    // Zeroing first leaves every field past the copied prefix at zero.
    std::memset(static_cast<void*>(&into), 0, sizeof(TSLanguage));
    std::memcpy(static_cast<void*>(&into), &grammar, record_bytes(grammar.abi_version));
}

}  // namespace tarvelline::parser
