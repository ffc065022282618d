// meta.json reader: any text is refused with a message or read; what is read
// writes back to text that reads to the same meta.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "index/meta_json.hpp"

using namespace tarvelline::index;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parse_index_meta(text);
    if (const auto* error = std::get_if<tarvelline::json::JsonError>(&parsed)) {
        if (error->text.empty()) std::abort();
        return 0;
    }
    const IndexMeta& meta = std::get<IndexMeta>(parsed);
    const auto again = parse_index_meta(index_meta_json(meta));
    if (!std::holds_alternative<IndexMeta>(again) || std::get<IndexMeta>(again) != meta) std::abort();
    return 0;
}
