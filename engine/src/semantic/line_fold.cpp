#include <array>

#include "semantic/float_count.hpp"
#include "semantic/folding.hpp"
#include "text/white_space.hpp"

namespace tarvelline::semantic {
namespace {

constexpr std::uint64_t kMinRepeats = 3;
constexpr float kMinLineShare = 0.5f;

// Walks the lines of a text without storing them: each "\n" ends a line and
// goes with a "\r" just before it; text after the last "\n" is a last line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
            return true;
        }
        std::size_t end = nl;
        if (end > pos_ && text_[end - 1] == '\r') --end;
        line = text_.substr(pos_, end - pos_);
        pos_ = nl + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct LineCount {
    std::string_view line;
    std::uint64_t count = 0;
    std::uint64_t first_index = 0;
};

struct LineCensus {
    std::uint64_t lines = 0;
    LineCount top;  // count 0 when no line can make up half of the lines
};

// The fold needs a non-blank line on at least half of the lines, so only a
// line on more than a third of the non-blank lines can qualify. Two
// Misra-Gries counters find every such line in one pass and a second pass
// counts them exactly: the same answer as counting every distinct line, in
// constant memory. Among equal counts the line met first wins, so the result
// never depends on hash order.
LineCensus take_census(std::string_view text) {
    std::array<LineCount, 2> slots{};
    LineCensus census;
    LineCursor cursor(text);
    for (std::string_view line; cursor.next(line);) {
        ++census.lines;
        if (text::is_all_white_space(line)) continue;
        LineCount* match = nullptr;
        for (LineCount& slot : slots)
            if (slot.count > 0 && slot.line == line) match = &slot;
        if (match == nullptr)
            for (LineCount& slot : slots)
                if (slot.count == 0 && match == nullptr) match = &slot, slot.line = line;
        if (match != nullptr) {
            ++match->count;
        } else {
            for (LineCount& slot : slots) --slot.count;
        }
    }
    for (LineCount& slot : slots) {
        slot.count = 0;
        slot.first_index = census.lines;
    }
    cursor = LineCursor(text);
    std::uint64_t index = 0;
    for (std::string_view line; cursor.next(line); ++index) {
        for (LineCount& slot : slots) {
            if (slot.line.data() == nullptr || slot.line != line) continue;
            if (slot.count++ == 0) slot.first_index = index;
        }
    }
    for (const LineCount& slot : slots) {
        if (slot.count > census.top.count ||
            (slot.count == census.top.count && slot.count > 0 && slot.first_index < census.top.first_index))
            census.top = slot;
    }
    return census;
}

void append_repeat_note(text::CopiedText& out, std::uint64_t run) {
    out.write("\n/* ... above line repeated ");
    out.write(std::to_string(run));
    out.write(" times ... */");
}

text::CopiedText fold_runs(std::string_view text, std::string_view repeated) {
    text::CopiedText out(text);
    std::uint64_t run = 0;
    bool in_run = false;
    LineCursor cursor(text);
    for (std::string_view line; cursor.next(line);) {
        if (line == repeated) {
            ++run;
            if (in_run) continue;
            if (!out.text().empty()) out.write('\n');
            out.copy(line);
            in_run = true;
            continue;
        }
        if (in_run && run >= 2) append_repeat_note(out, run);
        run = 0;
        if (!out.text().empty()) out.write('\n');
        out.copy(line);
        in_run = false;
    }
    if (in_run && run >= 2) append_repeat_note(out, run);
    return out;
}

}  // namespace

std::optional<text::CopiedText> fold_repeated_line(std::string_view text) {
    if (text.size() < kMinFoldLength) return std::nullopt;
    const LineCensus census = take_census(text);
    if (census.lines < 3) return std::nullopt;
    const LineCount& top = census.top;
    if (top.count < kMinRepeats || !(to_f32(top.count) / to_f32(census.lines) >= kMinLineShare))
        return std::nullopt;
    text::CopiedText folded = fold_runs(text, top.line);
    if (folded.text().size() >= text.size() / 2) return std::nullopt;
    return folded;
}

}  // namespace tarvelline::semantic
