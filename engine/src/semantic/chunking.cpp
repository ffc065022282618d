#include "semantic/chunking.hpp"

#include "text/utf8.hpp"

namespace tarvelline::semantic {
namespace {

enum class Pass : std::uint8_t { Paragraphs, Lines, Sentences, FixedPieces };

struct Separator {
    std::string_view text;
    std::size_t kept;  // leading bytes of the separator that stay with the piece before it
};

Separator separator_of(Pass pass) {
    switch (pass) {
        case Pass::Paragraphs: return {"\n\n", 0};
        case Pass::Lines: return {"\n", 0};
        default: return {". ", 1};
    }
}

Pass finer(Pass pass) { return static_cast<Pass>(static_cast<std::uint8_t>(pass) + 1); }

// A valid UTF-8 character has at most three continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

class Splitter {
public:
    Splitter(std::string_view text, ChunkSizes sizes) : text_(text), sizes_(sizes) {}

    bool split(Pass pass) {
        if (pass == Pass::FixedPieces)
            split_fixed(0, text_.size());
        else
            split_separated(0, text_.size(), pass, /*nested=*/false);
        return !ranges_.empty();
    }

    std::vector<std::string_view> chunks() const {
        std::vector<std::string_view> out;
        out.reserve(ranges_.size());
        for (const Range& r : ranges_) out.push_back(text_.substr(r.begin, r.end - r.begin));
        return out;
    }

private:
    struct Range {
        std::size_t begin;
        std::size_t end;
    };

    // `nested` marks a piece that was too long for the coarser separator: its
    // own last piece is cut finer too. The text's last piece is kept whole.
    void split_separated(std::size_t begin, std::size_t end, Pass pass, bool nested) {
        const Separator sep = separator_of(pass);
        // Searching a window that ends at `end` keeps nested passes linear.
        const std::string_view window = text_.substr(0, end);
        std::size_t start = begin;
        std::size_t from = begin;
        for (std::size_t at; (at = window.find(sep.text, from)) != std::string_view::npos;) {
            from = at + sep.text.size();
            if (at <= start || at - start < sizes_.min) continue;  // a short piece joins the next
            const std::size_t piece_end = at + sep.kept;
            if (piece_end - start <= sizes_.max)
                ranges_.push_back({start, piece_end});
            else
                split_finer(start, piece_end, pass);
            start = at + sep.text.size();
        }
        if (start >= end) return;
        if (end - start >= sizes_.min) {
            if (nested && end - start > sizes_.max)
                split_finer(start, end, pass);
            else
                ranges_.push_back({start, end});
        } else if (start > begin && !ranges_.empty())
            ranges_.back().end = end;  // a short last piece joins the chunk before it
    }

    // An over-long piece is cut by the next separator rather than lost.
    void split_finer(std::size_t begin, std::size_t end, Pass pass) {
        const Pass next = finer(pass);
        if (next == Pass::FixedPieces)
            split_fixed(begin, end);
        else
            split_separated(begin, end, next, /*nested=*/true);
    }

    void split_fixed(std::size_t begin, std::size_t end) {
        for (std::size_t start = begin; start < end;) {
            const std::size_t cut = fixed_piece_end(start, end);
            ranges_.push_back({start, cut});
            start = cut;
        }
    }

    // `max` bytes on, moved back to the start of the character it falls in;
    // when that leaves nothing (a character longer than `max`, or bytes that
    // are not UTF-8), forward to the next boundary instead. Always advances.
    std::size_t fixed_piece_end(std::size_t start, std::size_t end) const {
        if (end - start <= sizes_.max) return end;
        const std::size_t cut = start + static_cast<std::size_t>(sizes_.max);
        for (std::size_t back = cut; back > start && cut - back <= kMaxContinuationBytes; --back) {
            if (text::is_char_boundary(text_, back)) return back;
        }
        std::size_t forward = cut > start ? cut : start + 1;
        while (forward < end && !text::is_char_boundary(text_, forward)) ++forward;
        return forward;
    }

    std::string_view text_;
    ChunkSizes sizes_;
    std::vector<Range> ranges_;
};

}  // namespace

std::vector<std::string_view> split_into_chunks(std::string_view text, ChunkSizes sizes) {
    Splitter splitter(text, sizes);
    const std::uint64_t len = text.size();
    // Each pass runs only when the ones before it gave no chunk.
    if (splitter.split(Pass::Paragraphs)) return splitter.chunks();
    if (len >= sizes.min && splitter.split(Pass::Lines)) return splitter.chunks();
    if (len >= sizes.min && splitter.split(Pass::Sentences)) return splitter.chunks();
    if (len > sizes.max) splitter.split(Pass::FixedPieces);
    return splitter.chunks();
}

}  // namespace tarvelline::semantic
