#include "embedding/normalizer.hpp"

#include <climits>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "embedding/hasher.hpp"
#include "text/white_space.hpp"

namespace tarvelline::embedding {
namespace {

bool is_ascii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string nfc_normalize(std::string_view utf8) {
    // ICU measures UTF-8 with 32-bit lengths; chunk texts are far below that
    // (files are capped at 10 MiB), so larger input is left as it is.
    if (is_ascii(utf8) || utf8.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
    if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(utf8);
    status = U_ZERO_ERROR;
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(utf8);
    return out;
}

std::string normalize_chunk_text(std::string_view text) {
    std::string composed = nfc_normalize(text);

    // Line breaks: "\r\n" first, then lone "\r"; untouched when there is no "\r".
    if (composed.find('\r') != std::string::npos) {
        std::string unified;
        unified.reserve(composed.size());
        for (std::size_t i = 0; i < composed.size(); ++i) {
            if (composed[i] != '\r') {
                unified.push_back(composed[i]);
                continue;
            }
            unified.push_back('\n');
            if (i + 1 < composed.size() && composed[i + 1] == '\n') ++i;
        }
        composed = std::move(unified);
    }

    // Lines as views, trailing white space cut; blank lines at both ends dropped.
    const std::string_view all(composed);
    std::string out;
    out.reserve(all.size());
    std::size_t pending_blank = 0;  // blank lines seen since the last kept one
    bool started = false;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = text::trim_end_white_space(all.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) {
            if (started) ++pending_blank;
            continue;
        }
        if (started) out.append(pending_blank + 1, '\n');
        out.append(line);
        pending_blank = 0;
        started = true;
    }
    return out;
}

}  // namespace tarvelline::embedding
