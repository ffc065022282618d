#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "model/repository.hpp"
#include "model/token_model.hpp"
#include "system/worker_pool.hpp"

// The totals a packed document shows in its header and its map's summary: of
// the files the document holds, not of the walk that found them (which also
// counted the files the default ignores dropped, and estimated lines and
// tokens from sizes).
namespace tarvelline::output {

// Sets `total_files`, `total_lines` and `total_tokens` of the metadata to
// those of the files as packed: every file of `repo` (with or without
// content), `lines[i]` lines for files[i] (its count on disk, taken before
// compression dropped any), and the tokens of each file's content as it now
// stands (compressed and masked). Tokens are counted for every family when
// `model` is empty, else for the family of `model` alone (the other fields
// are 0). Files in parallel; the sums saturate. The language statistics are
// left as they are.
void describe_packed_files(model::Repository& repo, const std::vector<std::uint64_t>& lines,
                           std::optional<model::TokenModel> model);

// Builds on the pool, while the rest of the packing road runs, the exact
// encoders that describe_packed_files will count with for `model` (both when
// it is empty): the first pack of a process would otherwise wait for them
// after compression. wait() joins the build and passes on its fault; the
// destructor joins it too, dropping any fault (the count then meets it again).
class EncoderWarmup {
public:
    explicit EncoderWarmup(std::optional<model::TokenModel> model);
    ~EncoderWarmup();
    EncoderWarmup(const EncoderWarmup&) = delete;
    EncoderWarmup& operator=(const EncoderWarmup&) = delete;
    void wait();

private:
    system::TaskGroup group_;
    bool joined_ = false;
};

}  // namespace tarvelline::output
