#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::index {

// For each of `lines` (1-based numbers, any order), the name that owns the
// innermost Rust block holding the start of that line: the type of an
// `impl X {` or `impl Trait for X {` block (its last path segment, without
// generic arguments), the trait of `trait X {`, the module of `mod x {`. Empty
// where no such block holds the line. One pass over the text with its strings
// and comments passed over; a block's header is read from the code since the
// last ";", "{" or "}", its first 512 bytes only.
std::vector<std::string> rust_block_owners(const std::vector<std::string_view>& text,
                                           std::span<const std::uint32_t> lines);

}  // namespace tarvelline::index
