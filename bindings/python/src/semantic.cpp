// semantic_compress.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kParams[] = {"text", "similarity_threshold", "budget_ratio"};
constexpr FunctionSpec kSpec{"semantic_compress", nullptr, kParams, 1};

Ref semantic_compress_body(const Arguments& args) {
    args.text(0);
    args.f64(1, 0.7);
    args.f64(2, 0.5);
    not_available(kSpec);
}

}  // namespace

const PyMethodDef kSemanticCompressFunction = function_def<kSpec, semantic_compress_body>(
    "semantic_compress(text, similarity_threshold=0.7, budget_ratio=0.5)\n--\n\n"
    "Compress text using semantic compression\n\n"
    "Folds repeated patterns and keeps the most informative parts of the text.\n\n"
    "Args:\n"
    "    text: The text to compress\n"
    "    similarity_threshold: Similarity threshold (default: 0.7)\n"
    "    budget_ratio: Share of the text to keep, from 0 to 1 (default: 0.5)\n\n"
    "Returns:\n"
    "    The compressed text\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> short = tarvelline.semantic_compress(open(\"/path/to/repo/README.md\").read(), budget_ratio=0.3)");

}  // namespace tarvelline::py
