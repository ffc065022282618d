#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/compiled_query.hpp"
#include "parser/language.hpp"
#include "parser/parse_result.hpp"
#include "model/named_property.hpp"
#include "model/symbol.hpp"
#include "parser/ts_handles.hpp"

namespace tarvelline::parser {

// Turns source files into Symbol records. Holds one tree-sitter parser and the
// two compiled queries per language, set up on the first request for that
// language and kept for the object's life. Not thread-safe: every thread that
// parses owns its own instance (see thread_parser.hpp).
class SymbolParser {
public:
    SymbolParser() = default;
    SymbolParser(const SymbolParser&) = delete;
    SymbolParser& operator=(const SymbolParser&) = delete;

    // The symbols of `text` (UTF-8) in the order the query cursor reports its
    // matches, with the definitions' details as `detail` asks. Errors:
    // UnsupportedLanguage for F#, ParseFailed, QueryFailed. With
    // `properties`, a JavaScript or TypeScript text's object properties
    // named by plain names (named_properties.hpp) go there too.
    ParseResult<std::vector<model::Symbol>> parse_symbols(std::string_view text, Language language,
                                                   model::SymbolDetail detail = model::SymbolDetail::Full,
                                                   std::vector<model::NamedProperty>* properties = nullptr);

    // Whether the parser and both queries of `language` are in place.
    bool has_language(Language language) const;

private:
    struct LanguageEntry {
        TsParserPtr parser;
        std::shared_ptr<const CompiledQuery> symbol_query;  // compiled and kept, never run
        std::shared_ptr<const CompiledQuery> super_query;
        bool dense = false;  // the parser reads the grammar's dense copy
    };

    // The entry of `language`, set up on first use; stored only when all three parts succeed.
    ParseResult<LanguageEntry*> entry_for(Language language);

    // parse_symbols once the entry is in place, on the thread that is to do
    // the work, which has the stack the text needs.
    ParseResult<std::vector<model::Symbol>> parse_with_entry(LanguageEntry& entry, std::string_view text,
                                                             Language language, model::SymbolDetail detail,
                                                             std::vector<model::NamedProperty>* properties);

    // A parser and a query cursor keep the buffers that their largest text
    // needed; after a large text both are replaced by fresh ones, so that no
    // thread holds hundreds of megabytes once the text is done.
    void release_large_buffers(LanguageEntry& entry, Language language);

    std::array<std::optional<LanguageEntry>, kLanguageCount> entries_;
    TsQueryCursorPtr cursor_;
};

// Free-function form of SymbolParser::parse_symbols.
inline ParseResult<std::vector<model::Symbol>> parse_symbols(SymbolParser& parser, std::string_view text,
                                                              Language language) {
    return parser.parse_symbols(text, language);
}

// Number of parser set-ups (parser plus both queries) completed by any
// SymbolParser in this process; lets tests see that work is reused.
std::uint64_t language_setups_completed();

}  // namespace tarvelline::parser
