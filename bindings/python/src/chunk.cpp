// chunk.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kParams[] = {"path", "strategy", "max_tokens", "overlap", "model", "priority_first", "exclude"};
constexpr FunctionSpec kSpec{"chunk", nullptr, kParams, 1};

Ref chunk_body(const Arguments& a) {
    a.text(0);
    a.text(1, "module");
    a.u32(2, 8000);
    a.u32(3, 0);
    a.text(4, "claude");
    a.flag(5, false);
    a.optional_text_list(6);
    not_available(kSpec);
}

}  // namespace

const PyMethodDef kChunkFunction = function_def<kSpec, chunk_body>(
    "chunk(path, strategy=\"module\", max_tokens=8000, overlap=0, model=\"claude\", priority_first=False, "
    "exclude=None)\n--\n\n"
    "Split a repository into chunks for incremental processing\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    strategy: fixed, file, module, symbol, semantic or dependency (default: \"module\")\n"
    "    max_tokens: Token budget of each chunk (default: 8000)\n"
    "    overlap: Tokens shared between neighbouring chunks (default: 0)\n"
    "    model: Model for token counts (default: \"claude\")\n"
    "    priority_first: Put the most important chunks first (default: False)\n"
    "    exclude: Glob patterns of files to leave out (default: None)\n\n"
    "Returns:\n"
    "    List of dicts with index, total, focus, tokens, files and content\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> for part in tarvelline.chunk(\"/path/to/repo\", max_tokens=4000):\n"
    "    ...     print(part[\"index\"], part[\"tokens\"])");

}  // namespace tarvelline::py
