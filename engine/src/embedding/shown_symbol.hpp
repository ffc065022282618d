#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "model/symbol.hpp"
#include "security/masked_text.hpp"

namespace tarvelline::embedding {

// Where the stretch of text before each symbol begins: the end of the last
// symbol that ends before it starts, or 0. A symbol's doc comment lies there
// or inside the symbol.
std::vector<std::size_t> stretch_starts(const std::vector<model::Symbol>& symbols);

// `symbol`, found in `text`, with the texts its chunks show (name, signature,
// docstring, parent, calls) masked as `mask` masks `text`: each searched in
// the part of the file it comes from, the stretch before the symbol
// (`stretch_start`, from stretch_starts) and the symbol itself; the parent in
// everything up to the symbol's end. A signature or an import statement is a
// copy of the file from the symbol's start, so it is masked where it stands.
// `extends` and `implements`, which no chunk shows, are left as they are.
model::Symbol shown_symbol(const security::MaskedText& mask, std::string_view text, const model::Symbol& symbol,
                           std::size_t stretch_start);

}  // namespace tarvelline::embedding
