#pragma once
#include <string>
#include <string_view>

#include "text/white_space.hpp"

namespace tarvelline::embedding {

// A chunk text in NFC with every "\r\n", then every lone "\r", made "\n".
// `view` is the input itself when nothing had to change (the common case:
// ASCII or already composed text with "\n" breaks); else it views `storage`.
struct ComposedText {
    std::string storage;
    std::string_view view;
};
ComposedText compose_and_unify_breaks(std::string_view text);

// Unicode NFC of UTF-8 text (canonical composition only, no compatibility
// mappings). ASCII and already-normalised text come back as a plain copy;
// ill-formed sequences become U+FFFD.
std::string nfc_normalize(std::string_view utf8);

// Hands the normalised form of a composed text to `emit` piece by piece, in
// order: each line cut of its trailing White_Space, blank lines at both ends
// dropped, the kept lines joined with "\n". Concatenating the pieces gives
// normalize_chunk_text's result; nothing is copied on the way.
template <class Emit>
void emit_normalized_lines(std::string_view composed, Emit&& emit) {
    std::size_t pending_blank = 0;  // blank lines seen since the last kept one
    bool started = false;
    std::size_t pos = 0;
    static constexpr std::string_view kBreaks = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
    while (pos < composed.size()) {
        std::size_t end = composed.find('\n', pos);
        if (end == std::string_view::npos) end = composed.size();
        const std::string_view line = text::trim_end_white_space(composed.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) {
            if (started) ++pending_blank;
            continue;
        }
        if (started) {
            for (std::size_t breaks = pending_blank + 1; breaks != 0;) {
                const std::size_t n = breaks < kBreaks.size() ? breaks : kBreaks.size();
                emit(kBreaks.substr(0, n));
                breaks -= n;
            }
        }
        emit(line);
        pending_blank = 0;
        started = true;
    }
}

}  // namespace tarvelline::embedding
