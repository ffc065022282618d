/*
 * Splits a file into lines, skips comment, import and blank lines, and reports every
 * identifier-like word of the remaining lines together with its innermost enclosing symbol.
 * EnclosingSweep finds that symbol in one forward pass: symbols join a min-heap when their first
 * line is reached and are dropped lazily once they have ended. Because of this, at() must be asked
 * about line numbers in ascending order, which for_each_reference_word does by numbering lines as
 * it reads them. Words are scanned byte by byte and filtered by length, by is_language_keyword,
 * and by the owner's own name on its first line before visit is called.
 */
#pragma once
// Implementation of for_each_reference_word (reference_words.hpp).
#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <vector>

#include "text/white_space.hpp"

namespace tarvelline::index {
namespace reference_detail {

struct LineFilter {
    std::string_view comment;
    // Unused slots stay empty, and skipped_line ignores them.
    std::array<std::string_view, 3> imports{};
};

LineFilter line_filter(IndexLanguage language);

inline bool skipped_line(std::string_view line, const LineFilter& filter) {
    const std::string_view trimmed = text::trim_start_white_space(line);
    // A prefix match also covers longer markers, so with "//" a "///" doc line is skipped too.
    if (trimmed.empty() || trimmed.starts_with(filter.comment)) return true;
    for (const std::string_view prefix : filter.imports) {
        if (!prefix.empty() && trimmed.starts_with(prefix)) return true;
    }
    return false;
}

inline bool word_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool word_byte(unsigned char c) { return word_start(c) || (c >= '0' && c <= '9'); }

// The innermost symbol around each line, found by a sweep over the lines in
// order: symbols enter a heap at their first line, ordered by length, then id;
// those that ended are dropped from its top when the top is asked for.
class EnclosingSweep {
public:
    explicit EnclosingSweep(std::span<const SymbolLines> symbols) : symbols_(symbols) {
        by_start_.reserve(symbols.size());
        for (std::uint32_t i = 0; i < symbols.size(); ++i) {
            // A symbol whose start line is after its end line never enters the heap, so it never
            // encloses any line.
            if (symbols[i].start_line <= symbols[i].end_line) by_start_.push_back(i);
        }
        std::stable_sort(by_start_.begin(), by_start_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return symbols_[a].start_line < symbols_[b].start_line;
        });
    }

    // The enclosing symbol (position in `symbols`) of line `n`, or -1. Lines must be asked in ascending order.
    std::int64_t at(std::uint32_t n) {
        while (next_ < by_start_.size() && symbols_[by_start_[next_]].start_line <= n) {
            const std::uint32_t i = by_start_[next_++];
            heap_.push({symbols_[i].end_line - symbols_[i].start_line, i});
        }
        while (!heap_.empty() && symbols_[heap_.top().second].end_line < n) heap_.pop();
        return heap_.empty() ? -1 : static_cast<std::int64_t>(heap_.top().second);
    }

private:
    using Entry = std::pair<std::uint32_t, std::uint32_t>;  // (lines - 1, position)
    std::span<const SymbolLines> symbols_;
    std::vector<std::uint32_t> by_start_;
    std::size_t next_ = 0;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
};

}  // namespace reference_detail

template <class Visit>
void for_each_reference_word(std::string_view text, IndexLanguage language, std::span<const SymbolLines> symbols,
                             Visit&& visit) {
    using namespace reference_detail;
    // With no symbols every line would lie outside them all, so nothing could be visited.
    if (symbols.empty()) return;
    const LineFilter filter = line_filter(language);
    EnclosingSweep sweep(symbols);
    std::uint32_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without "\n" runs to the end of the text; a text ending in "\n" yields no
        // extra empty line, because pos then equals its size.
        const void* feed = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t next =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) : text.size();
        std::string_view line = text.substr(pos, next - pos);
        // The "\r" is removed only before a newline; one left at the very end is not a word byte
        // and so cannot join a word.
        if (feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = next + 1;
        ++number;
        // Skipped lines are still numbered, and the gaps they leave in the calls to at() keep the
        // order ascending.
        if (skipped_line(line, filter)) continue;
        const std::int64_t enclosing = sweep.at(number);
        if (enclosing < 0) continue;
        const SymbolLines& owner = symbols[static_cast<std::size_t>(enclosing)];
        const bool own_first_line = owner.start_line == number;
        for (std::size_t i = 0; i < line.size();) {
            // A run that starts with a digit is not a word, but its letters can begin one: in
            // "9abc", '9' is passed over and "abc" is visited.
            if (!word_start(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            const std::size_t begin = i++;
            while (i < line.size() && word_byte(static_cast<unsigned char>(line[i]))) ++i;
            const std::string_view word = line.substr(begin, i - begin);
            // Single-byte words such as "i" or "x" are dropped here.
            if (word.size() < 2 || is_language_keyword(word)) continue;
            if (own_first_line && word == owner.name) continue;
            visit(owner.id, word);
        }
    }
}

}  // namespace tarvelline::index
