// semantic_compress.
#include <variant>

#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "semantic/semantic.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kParams[] = {"text", "similarity_threshold", "budget_ratio"};
constexpr FunctionSpec kSpec{"semantic_compress", nullptr, kParams, 1};

// The thresholds are narrowed from double to float and passed on unchecked. Any rejection comes
// back as a SemanticError.
Ref semantic_compress_body(const Arguments& args) {
    const std::string text = args.text(0);
    semantic::SemanticConfig config;
    config.similarity_threshold = static_cast<float>(args.f64(1, 0.7));
    config.budget_ratio = static_cast<float>(args.f64(2, 0.5));
    auto result = without_interpreter_lock([&] { return semantic::semantic_compress_text(config, text); });
    if (auto* error = std::get_if<semantic::SemanticError>(&result)) {
        // The engine's error text is shown after a fixed prefix, as a ValueError.
        raise(value_error, "Compression failed: " + error->display());
    }
    // Reached only when the result is not an error, so it holds the string.
    return py_text(std::get<std::string>(result));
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
