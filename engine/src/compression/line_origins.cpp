#include "compression/line_origins.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

namespace tarvelline::compression {
namespace {

// Offsets at which the lines of `text` start (a final "\n" opens no line).
std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    return starts;
}

// End of the text of the line that starts at `start` and ends with the "\n"
// at `nl` (npos for a last line without one): before its "\n" or "\r\n".
std::size_t text_end(std::string_view text, std::size_t start, std::size_t nl) {
    if (nl == std::string_view::npos) return text.size();
    return nl > start && text[nl - 1] == '\r' ? nl - 1 : nl;
}

}  // namespace

std::vector<std::uint32_t> source_line_numbers(const text::CopiedText& built) {
    const std::string_view source = built.source();
    const std::string_view out = built.text();
    const auto& runs = built.runs();
    const std::vector<std::size_t> source_starts = line_starts(source);
    // The "\n" that ends source line `index` (0-based), npos for a last line without one.
    const auto source_newline = [&](std::size_t index) {
        if (index + 1 < source_starts.size()) return source_starts[index + 1] - 1;
        return source.ends_with('\n') ? source.size() - 1 : std::string_view::npos;
    };

    std::vector<std::uint32_t> numbers;
    std::size_t run = 0;   // first run that does not end before the current line
    std::size_t near = 0;  // index of the source line found last
    for (std::size_t start = 0; start < out.size();) {
        const std::size_t nl = out.find('\n', start);
        const std::size_t end = text_end(out, start, nl);
        // A run that ends where the line starts holds none of it, unless it
        // is empty: then it may be the line itself, an empty one.
        while (run < runs.size() && (runs[run].at + runs[run].size < start ||
                                     (runs[run].at + runs[run].size == start && runs[run].size > 0)))
            ++run;
        std::uint32_t number = 0;
        if (run < runs.size() && runs[run].at <= start && end <= runs[run].at + runs[run].size) {
            const std::size_t from = runs[run].from + (start - runs[run].at);
            const std::size_t to = from + (end - start);
            // Copies mostly go forward through the source: look on from the
            // line found last before searching the whole of it.
            while (near < source_starts.size() && source_starts[near] < from) ++near;
            if (near > 0 && source_starts[near - 1] >= from)
                near = static_cast<std::size_t>(std::lower_bound(source_starts.begin(), source_starts.end(), from) -
                                                source_starts.begin());
            if (near < source_starts.size() && source_starts[near] == from) {
                const std::size_t index = near;
                const std::size_t source_end = text_end(source, from, source_newline(index));
                // The copy may keep a lone "\r" that ends the source line's
                // text, which this text's own split then drops.
                const bool whole = to == source_end || (to + 1 == source_end && source[to] == '\r');
                if (whole && index < std::numeric_limits<std::uint32_t>::max())
                    number = static_cast<std::uint32_t>(index + 1);
            }
        }
        numbers.push_back(number);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return numbers;
}

}  // namespace tarvelline::compression
