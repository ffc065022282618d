#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::text {

// A text assembled from pieces of a source text and from new text, which
// remembers where in the source each copied piece came from, so that whoever
// built it can tell afterwards which of its bytes are the source's own.
class CopiedText {
public:
    // `size` bytes at `at` in the text that are the bytes at `from` in the source.
    struct Run {
        std::size_t at;
        std::size_t from;
        std::size_t size;
    };

    // The source must outlive the object.
    explicit CopiedText(std::string_view source) : source_(source) {}

    // Appends `piece`, a view into the source. A piece that directly follows
    // the previous copy, in the text and in the source, extends its run; an
    // empty piece makes a run of its own. A view that lies outside the source
    // is appended as new text.
    void copy(std::string_view piece);
    // Appends text of the builder's own.
    void write(std::string_view fresh) { text_.append(fresh); }
    void write(char c) { text_.push_back(c); }
    void reserve(std::size_t size) { text_.reserve(size); }

    std::string_view source() const { return source_; }
    const std::string& text() const { return text_; }
    // The copied runs, in text order, none overlapping (empty ones may share
    // their place with the next).
    const std::vector<Run>& runs() const { return runs_; }
    // Moves the text out; the object then holds no text.
    std::string take_text() { return std::move(text_); }

private:
    std::string_view source_;
    std::string text_;
    std::vector<Run> runs_;
};

}  // namespace tarvelline::text
