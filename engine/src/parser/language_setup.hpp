#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "parser/compiled_query.hpp"
#include "parser/language.hpp"
#include "parser/parse_result.hpp"
#include "parser/ts_handles.hpp"

namespace tarvelline::parser {

// ParseFailed "Incompatible language version {v}. Expected minimum 13, maximum 15"
// unless the runtime accepts grammars of that ABI version.
std::optional<ParseError> check_abi_version(std::uint32_t version);

// A new tree-sitter parser set to `grammar`, after the ABI check.
ParseResult<TsParserPtr> create_parser_for_grammar(const TSLanguage* grammar);

// A new parser set to the language's grammar; ParseFailed for F#.
ParseResult<TsParserPtr> create_language_parser(Language language);

// The language's compiled symbol query and super-query. Compiled queries are
// immutable, so each is built once per process on first request and shared by
// every parser; a failure is not kept, the next request tries again.
ParseResult<std::shared_ptr<const CompiledQuery>> compile_symbol_query(Language language);
ParseResult<std::shared_ptr<const CompiledQuery>> compile_super_query(Language language);

// Whether both queries of `language` are compiled already, so that asking for
// them costs nothing.
bool queries_compiled(Language language);

}  // namespace tarvelline::parser
