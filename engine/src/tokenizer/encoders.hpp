#pragma once
#include <memory>
#include <span>
#include <stdexcept>

#include "tokenizer/bpe_encoder.hpp"

namespace tarvelline::tokenizer {

// Thrown when an embedded vocabulary cannot be turned into an encoder: an internal
// fault (no input causes it), which the caller reports as such.
struct EncoderInitFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The process-wide encoders, built on first use (concurrent first users wait for
// the one build) and kept for the life of the process. Throw EncoderInitFault.
const BytePairEncoder& o200k_encoder();
const BytePairEncoder& cl100k_encoder();
const BytePairEncoder& encoder_for(Encoding e);

// The embedded vocabulary table of an encoding.
std::span<const std::uint8_t> embedded_vocabulary(Encoding e);

// A fresh encoder from the embedded table, outside the process-wide ones (for
// measuring the cold build). Throws EncoderInitFault.
std::unique_ptr<BytePairEncoder> build_encoder(Encoding e);

}  // namespace tarvelline::tokenizer
