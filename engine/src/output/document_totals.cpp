/*
 * Builds the exact encoders ahead of need and recomputes the header totals from the files as
 * packed. EncoderWarmup starts the encoder builds on its task group when constructed, and either
 * wait() or the destructor joins them. describe_packed_files counts each file's tokens in parallel
 * into its own slot, then sums them serially in 64 bits over the ten fields and narrows each sum
 * to 32 bits.
 */
#include "output/document_totals.hpp"

#include <limits>

#include "system/worker_pool.hpp"
#include "tokenizer/core.hpp"
#include "tokenizer/encoders.hpp"

namespace tarvelline::output {
namespace {

constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Clamps instead of wrapping: 5,000,000,000 becomes 4,294,967,295.
std::uint32_t saturate(std::uint64_t v) { return static_cast<std::uint32_t>(v > kMaxU32 ? kMaxU32 : v); }

// The ten fields in declaration order, so that sums can run over them.
std::uint32_t model::TokenCounts::*const kFields[] = {
    &model::TokenCounts::o200k, &model::TokenCounts::cl100k,  &model::TokenCounts::claude,
    &model::TokenCounts::gemini, &model::TokenCounts::llama,  &model::TokenCounts::mistral,
    &model::TokenCounts::deepseek, &model::TokenCounts::qwen, &model::TokenCounts::cohere,
    &model::TokenCounts::grok,
};

}  // namespace

EncoderWarmup::EncoderWarmup(std::optional<model::TokenModel> model) {
    // The families with exact counts read the o200k and cl100k fields.
    const auto field = model ? model::TokenCounts::field(*model) : nullptr;
    // With no model both encoders are built; with a model, only the encoder whose field it reads;
    // an estimated family builds neither.
    if (!model || field == &model::TokenCounts::o200k) group_.run([] { tokenizer::o200k_encoder(); });
    if (!model || field == &model::TokenCounts::cl100k) group_.run([] { tokenizer::cl100k_encoder(); });
}

EncoderWarmup::~EncoderWarmup() {
    if (joined_) return;
    // A destructor must not throw, so a build fault is dropped here; the later count meets it
    // again.
    try {
        group_.wait();
    } catch (...) {
    }
}

void EncoderWarmup::wait() {
    // Set before waiting, so that if wait() throws, the destructor does not join a second time.
    joined_ = true;
    group_.wait();
}

void describe_packed_files(model::Repository& repo, const std::vector<std::uint64_t>& lines,
                           std::optional<model::TokenModel> model) {
    const std::vector<model::RepoFile>& files = repo.files;
    // One slot per file keeps the parallel writers apart; a file without content keeps all zeros.
    std::vector<model::TokenCounts> tokens(files.size());
    // Exact counts where the family has them, through the process-wide cache,
    // as every other count of the library.
    const tokenizer::Tokenizer counter{};
    system::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        if (!files[i].content) return;
        if (model) tokens[i].set(*model, tokenizer::count_tokens_for_model(counter, *files[i].content, *model));
        else tokens[i] = tokenizer::count_tokens_all_models(counter, *files[i].content);
    });

    std::uint64_t total_lines = 0;
    std::uint64_t sums[std::size(kFields)] = {};
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Missing entries of a short `lines` count as 0.
        total_lines += i < lines.size() ? lines[i] : 0;
        for (std::size_t k = 0; k < std::size(kFields); ++k) sums[k] += tokens[i].*kFields[k];
    }
    model::RepoMetadata& meta = repo.metadata;
    meta.total_files = saturate(files.size());
    meta.total_lines = total_lines;
    // Cleared first so that fields not counted for a single model end up 0.
    meta.total_tokens = model::TokenCounts{};
    for (std::size_t k = 0; k < std::size(kFields); ++k) meta.total_tokens.*kFields[k] = saturate(sums[k]);
}

}  // namespace tarvelline::output
