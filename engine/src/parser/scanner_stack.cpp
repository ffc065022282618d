#include "parser/scanner_stack.hpp"

#include "parser/work_budget.hpp"

namespace tarvelline::parser {
namespace {

// Room for the rest of the parse, which needs no more than any thread has.
constexpr std::size_t kBaseStack = std::size_t{1} << 20;

std::size_t count_of(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

}  // namespace

std::size_t scanner_stack_bytes(std::string_view text, Language language) {
    if (language != Language::OCaml) return 0;
    const std::size_t openers = count_of(text, "(*");
    if (openers <= kScannerNestingInline) return 0;
    return kBaseStack + openers * kScannerStackPerOpener;
}

}  // namespace tarvelline::parser
