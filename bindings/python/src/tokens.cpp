// count_tokens.
#include "frame/entry.hpp"
#include "frame/options.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kParams[] = {"text", "model"};
constexpr FunctionSpec kSpec{"count_tokens", nullptr, kParams, 1};

// Below this size a count takes about as long as handing the interpreter lock
// to another thread and back, so short texts keep it.
constexpr std::size_t kUnlockedFromBytes = 16 * 1024;

Ref count_tokens_body(const Arguments& args) {
    const std::string text = args.text(0);
    const tokenizer::TokenModel model = model_argument(args.text(1, "claude"));
    const auto count = [&] { return tokenizer::count_tokens_for_model(tokenizer::Tokenizer{}, text, model); };
    return py_u32(text.size() >= kUnlockedFromBytes ? without_interpreter_lock(count) : count());
}

}  // namespace

const PyMethodDef kCountTokensFunction = function_def<kSpec, count_tokens_body>(
    "count_tokens(text, model=\"claude\")\n--\n\n"
    "Count tokens in text for a specific model\n\n"
    "Exact for the OpenAI model families, a calibrated estimate for the others.\n\n"
    "Args:\n"
    "    text: The text to count\n"
    "    model: Model name, such as claude, gpt-4o or gemini (default: \"claude\")\n\n"
    "Returns:\n"
    "    The number of tokens\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.count_tokens(\"def main(): pass\", model=\"gpt-4o\")");

}  // namespace tarvelline::py
