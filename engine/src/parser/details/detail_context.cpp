#include "parser/details/detail_context.hpp"

#include <cstring>

#include "parser/source_text.hpp"

namespace tarvelline::parser::details {

std::optional<std::string_view> DetailContext::utf8_text(TSNode node) const {
    const std::string_view text = node_source(node, source_);
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
}

TSNode DetailContext::previous_sibling(TSNode node) {
    if (const auto depth = locator_.locate(node)) return locator_.previous_sibling(*depth);
    return ts_node_prev_sibling(node);
}

std::size_t DetailContext::line_start(std::size_t pos) {
    if (pos > source_.size()) pos = source_.size();
    if (line_begin_ <= pos && pos <= line_scanned_) return line_begin_;
    // Searching back only to where the last answer's line-feed-free stretch
    // ended keeps many definitions on one long line linear in the line.
    const std::size_t floor = pos > line_scanned_ ? line_scanned_ : 0;
    const void* feed = pos > floor ? memrchr(source_.data() + floor, '\n', pos - floor) : nullptr;
    if (feed != nullptr) {
        line_begin_ = static_cast<std::size_t>(static_cast<const char*>(feed) - source_.data()) + 1;
    } else if (floor == 0) {
        line_begin_ = 0;
    }
    line_scanned_ = pos;
    return line_begin_;
}

}  // namespace tarvelline::parser::details
