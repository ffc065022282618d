/*
 * Pairs each tree-sitter object type with a deleter that calls the library's matching delete
 * function, and names a std::unique_ptr alias for each, so that owners such as SymbolParser free
 * parsers, trees, queries and cursors when the pointer goes out of scope.
 */
#pragma once
#include <memory>

#include <tree_sitter/api.h>

namespace tarvelline::parser {

// Owning handles for the tree-sitter objects, so every early return releases them.
struct TsParserDeleter { void operator()(TSParser* p) const noexcept { ts_parser_delete(p); } };
struct TsTreeDeleter { void operator()(TSTree* t) const noexcept { ts_tree_delete(t); } };
struct TsQueryDeleter { void operator()(TSQuery* q) const noexcept { ts_query_delete(q); } };
struct TsQueryCursorDeleter { void operator()(TSQueryCursor* c) const noexcept { ts_query_cursor_delete(c); } };

using TsParserPtr = std::unique_ptr<TSParser, TsParserDeleter>;
using TsTreePtr = std::unique_ptr<TSTree, TsTreeDeleter>;
using TsQueryPtr = std::unique_ptr<TSQuery, TsQueryDeleter>;
using TsQueryCursorPtr = std::unique_ptr<TSQueryCursor, TsQueryCursorDeleter>;

}  // namespace tarvelline::parser
