/*
 * Turns the vocabulary tables linked into the binary into byte-pair encoders and hands out one
 * shared encoder per encoding. build_encoder wraps BytePairEncoder::build and turns both a thrown
 * exception and a null result into EncoderInitFault. o200k_encoder and cl100k_encoder each build
 * lazily through their own ProcessValue holder, and encoder_for picks between them.
 */
#include "tokenizer/encoders.hpp"

#include <cstdint>
#include <string>

#include "system/fork_guard.hpp"

// Emitted by the build (tokenizer.cmake): the vocabulary tables and their sizes.
extern "C" {
extern const std::uint8_t tarvelline_vocab_o200k_base[];
extern const std::uint64_t tarvelline_vocab_o200k_base_size;
extern const std::uint8_t tarvelline_vocab_cl100k_base[];
extern const std::uint64_t tarvelline_vocab_cl100k_base_size;
}

namespace tarvelline::tokenizer {

std::span<const std::uint8_t> embedded_vocabulary(Encoding e) {
    // Any value other than O200kBase gets the cl100k table; encoder_for below splits the encodings
    // the same way.
    if (e == Encoding::O200kBase) return {tarvelline_vocab_o200k_base, tarvelline_vocab_o200k_base_size};
    return {tarvelline_vocab_cl100k_base, tarvelline_vocab_cl100k_base_size};
}

std::unique_ptr<BytePairEncoder> build_encoder(Encoding e) {
    std::unique_ptr<BytePairEncoder> enc;
    try {
        enc = BytePairEncoder::build(e, embedded_vocabulary(e));
    } catch (const std::exception&) {
        // Out of memory while building: the same fault as a broken table.
    }
    // Reached both when build returned null and when it threw, since the catch leaves enc empty.
    if (!enc)
        throw EncoderInitFault(std::string(encoding_name(e)) +
                               " tokenizer initialization failed; this is a bug, please report it");
    return enc;
}

const BytePairEncoder& o200k_encoder() {
    static system::ProcessValue<std::unique_ptr<BytePairEncoder>> enc;
    return *enc.get([] { return build_encoder(Encoding::O200kBase); });
}

const BytePairEncoder& cl100k_encoder() {
    static system::ProcessValue<std::unique_ptr<BytePairEncoder>> enc;
    return *enc.get([] { return build_encoder(Encoding::Cl100kBase); });
}

const BytePairEncoder& encoder_for(Encoding e) {
    return e == Encoding::O200kBase ? o200k_encoder() : cl100k_encoder();
}

}  // namespace tarvelline::tokenizer
