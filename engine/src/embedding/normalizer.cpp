/*
 * Puts chunk text into canonical form: ICU NFC composition, every "\r\n" and lone "\r" turned into
 * "\n", then trailing white space and outer blank lines dropped by emit_normalized_lines. ICU is
 * called only for non-ASCII text that is not yet composed, and any ICU failure leaves the text
 * unchanged.
 */
#include "embedding/normalizer.hpp"

#include <climits>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "embedding/hasher.hpp"

namespace tarvelline::embedding {
namespace {

bool is_ascii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Whether `utf8` needs composing; ICU measures UTF-8 with 32-bit lengths, and
// chunk texts are far below that (files are capped at 10 MiB), so larger
// input is left as it is.
bool needs_nfc(std::string_view utf8, const icu::Normalizer2*& nfc) {
    if (is_ascii(utf8) || utf8.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    UErrorCode status = U_ZERO_ERROR;
    nfc = icu::Normalizer2::getNFCInstance(status);
    // If the NFC instance cannot be had, the text counts as needing no composition, so it passes
    // unchanged instead of failing.
    if (U_FAILURE(status)) return false;
    const icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
    const bool normalized = nfc->isNormalizedUTF8(piece, status);
    return U_SUCCESS(status) && !normalized;
}

bool composed_into(std::string_view utf8, const icu::Normalizer2* nfc, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    out.clear();
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink, nullptr, status);
    return U_SUCCESS(status);
}

}  // namespace

std::string nfc_normalize(std::string_view utf8) {
    const icu::Normalizer2* nfc = nullptr;
    std::string out;
    // A composition failure falls back to a copy of the input, never to partial output.
    if (needs_nfc(utf8, nfc) && composed_into(utf8, nfc, out)) return out;
    return std::string(utf8);
}

ComposedText compose_and_unify_breaks(std::string_view text) {
    ComposedText result;
    result.view = text;
    const icu::Normalizer2* nfc = nullptr;
    // On failure `storage` may hold partial output, but `view` still points at the input.
    if (needs_nfc(text, nfc) && composed_into(text, nfc, result.storage)) result.view = result.storage;

    if (result.view.find('\r') == std::string_view::npos) return result;
    std::string unified;
    unified.reserve(result.view.size());
    for (std::size_t i = 0; i < result.view.size(); ++i) {
        if (result.view[i] != '\r') {
            unified.push_back(result.view[i]);
            continue;
        }
        // Example: "a\r\nb\rc" becomes "a\nb\nc"; the "\r\n" pair counts as one break.
        unified.push_back('\n');
        if (i + 1 < result.view.size() && result.view[i + 1] == '\n') ++i;
    }
    // `unified` is built from `view` before `storage` is replaced, since `view` may point into
    // `storage`.
    result.storage = std::move(unified);
    result.view = result.storage;
    return result;
}

std::string normalize_chunk_text(std::string_view text) {
    const ComposedText composed = compose_and_unify_breaks(text);
    std::string out;
    // The result never exceeds the composed length: each emitted break stands for a '\n' already
    // there, and trimming only removes bytes.
    out.reserve(composed.view.size());
    emit_normalized_lines(composed.view, [&](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace tarvelline::embedding
