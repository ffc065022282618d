#pragma once
#include <cstdint>

namespace tarvelline::parser {

// The bytes the parsing library holds that the calling thread allocated,
// less those it freed: the library's allocations go through counting
// functions, installed when the engine is loaded, before any parser exists.
// A thread that frees what another allocated sees its count fall below what
// it holds; within one parse, which allocates and frees on its own thread,
// the growth of the count is what the parse holds.
std::int64_t library_bytes_on_this_thread();

}  // namespace tarvelline::parser
