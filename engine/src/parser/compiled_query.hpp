#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/parse_result.hpp"
#include "model/symbol.hpp"
#include "parser/ts_handles.hpp"

namespace re2 { class RE2; }

namespace tarvelline::parser {

// What a capture name means to extraction; resolved once per query so the
// per-match loop compares small integers instead of strings.
// A Declarator capture stands in for the name where the name must be read
// from a C or C++ declarator (see symbol_parser.cpp).
enum class CaptureRole : std::uint8_t { Auxiliary, Name, Import, Definition, Declarator };

// One predicate of a pattern. The library only reports predicates; the host
// evaluates them against the source text, or, for #assigns-function?, the
// shape of the captured node: a function expression, arrow function or
// generator function, or an assignment whose right side is one, directly or
// through further assignments (at most kAssignmentChainLimit of them).
struct TextPredicate {
    enum class Op : std::uint8_t { EqString, EqCapture, Match, NotMatch, AssignsFunction };
    Op op = Op::EqString;
    std::uint32_t capture = 0;
    std::uint32_t other_capture = 0;      // EqCapture
    std::string literal;                  // EqString
    std::shared_ptr<const re2::RE2> regex;  // Match, NotMatch
    TSFieldId right_field = 0;            // AssignsFunction: the grammar's "right" field, 0 when it has none
};

// Assignments a chain may pass through before its function: a longer chain
// names no function, so a hostile one costs a bounded walk per link.
inline constexpr std::size_t kAssignmentChainLimit = 64;

// A query compiled against one grammar: the library object, its capture
// names by capture id, and each pattern's predicates in parsed form.
// Immutable once built, so one instance may serve any number of cursors.
struct CompiledQuery {
    TsQueryPtr query;
    std::vector<std::string> capture_names;
    std::vector<CaptureRole> capture_roles;
    std::vector<model::SymbolKind> capture_kinds;  // meaningful for Definition captures
    std::vector<std::vector<TextPredicate>> predicates;  // by pattern index
};

// Compiles `source` against `grammar`; on failure QueryFailed with
// "Query error at {line}:{column}. " followed by the kind of error.
ParseResult<std::shared_ptr<const CompiledQuery>> compile_query(const TSLanguage* grammar, std::string_view source);

// Whether every text predicate of the match's pattern holds over `source`.
bool predicates_hold(const CompiledQuery& query, const TSQueryMatch& match, std::string_view source);

// "method" -> Method, "class" -> Class, ...; anything else (also "function") -> Function.
model::SymbolKind symbol_kind_from_capture(std::string_view capture_name);

}  // namespace tarvelline::parser
