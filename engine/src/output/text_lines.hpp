#pragma once
#include <string_view>

namespace tarvelline::output {

// Calls `fn(line)` for each line of `text`: a line ends at "\n", which is
// removed together with a "\r" right before it; text after the last "\n" is a
// last line, a final "\n" opens no further line and the empty text has none.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            fn(text.substr(start));
            return;
        }
        std::size_t end = nl;
        if (end > start && text[end - 1] == '\r') --end;
        fn(text.substr(start, end - start));
        start = nl + 1;
    }
}

}  // namespace tarvelline::output
