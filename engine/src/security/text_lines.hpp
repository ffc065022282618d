#pragma once
#include <cstddef>
#include <string_view>

namespace tarvelline::security {

// One line of a text: where it starts in the text and its bytes without the
// line break ("\n", and one "\r" directly before it).
struct TextLine {
    std::size_t start = 0;
    std::string_view text;
};

// Walks the lines of a text: it is cut after every "\n"; a final piece without
// a line break is a line too, an empty final piece is not.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool next(TextLine& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t nl = text_.find('\n', pos_);
        std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
        const std::size_t after = nl == std::string_view::npos ? text_.size() : nl + 1;
        if (nl != std::string_view::npos && end > pos_ && text_[end - 1] == '\r') --end;
        line = TextLine{pos_, text_.substr(pos_, end - pos_)};
        pos_ = after;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace tarvelline::security
