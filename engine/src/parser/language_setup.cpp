/*
 * Creates tree-sitter parsers for the known languages and compiles each language's two query texts
 * at most once per process. A grammar is refused unless its ABI version lies between 13 and 15,
 * first by check_abi_version and then by the runtime's own set_language. Compiled queries live in
 * one process-wide array with a mutex-guarded slot per language and query kind. shared_query fills
 * a slot on the first successful compile and hands the same shared pointer to every later caller,
 * while queries_compiled only looks at the slots.
 */
#include "parser/language_setup.hpp"

#include <array>
#include <mutex>
#include <string>

#include "parser/grammars.hpp"
#include "parser/query_texts.hpp"
#include "system/fork_guard.hpp"

namespace tarvelline::parser {
namespace {

// Both bounds are inclusive: 13, 14 and 15 pass, while 12 and 16 get the incompatible-version
// error.
constexpr std::uint32_t kMinAbi = 13;
constexpr std::uint32_t kMaxAbi = 15;

// The value is the slot's offset within its language's pair of slots.
enum class QueryKind : std::size_t { Symbols = 0, Super = 1 };

struct QuerySlot {
    std::mutex mutex;
    std::shared_ptr<const CompiledQuery> query;
};

QuerySlot& query_slot(Language language, QueryKind kind) {
    static system::ProcessValue<std::array<QuerySlot, kLanguageCount * 2>> slots;
    auto& all = slots.get([] { return std::array<QuerySlot, kLanguageCount * 2>{}; });
    // Two slots per language: Rust (3) with Super (1) sits at 3 * 2 + 1 = 7.
    return all[static_cast<std::size_t>(language) * 2 + static_cast<std::size_t>(kind)];
}

ParseResult<std::shared_ptr<const CompiledQuery>> shared_query(Language language, QueryKind kind) {
    const auto texts = query_texts(language);
    const TSLanguage* grammar = grammar_for(language);
    // F# has no query texts, so it ends here as QueryFailed "F# has no grammar".
    if (!texts || grammar == nullptr) {
        return ParseError{ParseError::Kind::QueryFailed, std::string(display_name(language)) + " has no grammar"};
    }
    // The slot's lock is held while compiling so threads that ask at the same
    // time wait for one result; inside a ForkGuard, so that a fork waits for
    // the compile instead of leaving its child a slot locked for ever.
    const system::ForkGuard guard;
    QuerySlot& slot = query_slot(language, kind);
    std::lock_guard lock(slot.mutex);
    // A filled slot returns without compiling, so every caller shares one compiled query.
    if (slot.query) return slot.query;
    auto compiled = compile_query(grammar, kind == QueryKind::Symbols ? texts->symbols : texts->super);
    // Only a success is stored; a failed compile leaves the slot empty for the next call to retry.
    if (compiled) slot.query = compiled.value();
    return compiled;
}

ParseError incompatible_version(std::uint32_t version) {
    return ParseError{ParseError::Kind::ParseFailed,
                      "Incompatible language version " + std::to_string(version) + ". Expected minimum " +
                          std::to_string(kMinAbi) + ", maximum " + std::to_string(kMaxAbi)};
}

}  // namespace

std::optional<ParseError> check_abi_version(std::uint32_t version) {
    if (version >= kMinAbi && version <= kMaxAbi) return std::nullopt;
    return incompatible_version(version);
}

ParseResult<TsParserPtr> create_parser_for_grammar(const TSLanguage* grammar) {
    if (grammar == nullptr) return ParseError{ParseError::Kind::ParseFailed, "No grammar"};
    TsParserPtr parser(ts_parser_new());
    const std::uint32_t version = ts_language_abi_version(grammar);
    // The check comes before set_language, so an out-of-range grammar never reaches the runtime; a
    // refusal by the runtime itself gets the same message.
    if (auto error = check_abi_version(version)) return *std::move(error);
    if (!ts_parser_set_language(parser.get(), grammar)) {
        return incompatible_version(version);
    }
    return parser;
}

ParseResult<TsParserPtr> create_language_parser(Language language) {
    if (language == Language::FSharp) {
        return ParseError{ParseError::Kind::UnsupportedLanguage,
                          "F# not yet supported (no tree-sitter grammar available)"};
    }
    return create_parser_for_grammar(grammar_for(language));
}

bool queries_compiled(Language language) {
    // Rejects values outside the enumerators before they can index the slot array.
    if (static_cast<std::size_t>(language) >= kLanguageCount) return false;
    for (const QueryKind kind : {QueryKind::Symbols, QueryKind::Super}) {
        // Each kind takes and drops its own guard and lock, so no two slot locks are ever held at
        // once.
        const system::ForkGuard guard;
        QuerySlot& slot = query_slot(language, kind);
        std::lock_guard lock(slot.mutex);
        if (!slot.query) return false;
    }
    return true;
}

ParseResult<std::shared_ptr<const CompiledQuery>> compile_symbol_query(Language language) {
    return shared_query(language, QueryKind::Symbols);
}

ParseResult<std::shared_ptr<const CompiledQuery>> compile_super_query(Language language) {
    return shared_query(language, QueryKind::Super);
}

}  // namespace tarvelline::parser
