#include "text/copied_text.hpp"

#include <functional>

namespace tarvelline::text {

void CopiedText::copy(std::string_view piece) {
    // std::less gives a total order even on pointers into different objects.
    const std::less<const char*> before;
    const char* begin = source_.data();
    const char* end = begin + source_.size();
    if (before(piece.data(), begin) || before(end, piece.data() + piece.size())) {
        write(piece);
        return;
    }
    const std::size_t from = static_cast<std::size_t>(piece.data() - begin);
    const std::size_t at = text_.size();
    text_.append(piece);
    // An empty piece still marks where it came from: an empty line of the
    // source, copied, is still that line.
    if (!piece.empty() && !runs_.empty()) {
        Run& last = runs_.back();
        if (last.at + last.size == at && last.from + last.size == from) {
            last.size += piece.size();
            return;
        }
    }
    runs_.push_back(Run{at, from, piece.size()});
}

}  // namespace tarvelline::text
