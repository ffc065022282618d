/*
 * Runs the line-by-line state machine shared by the dialects' scanners. holds_code first lets a
 * dialect take the whole line, then loops, dispatching on the mode carried over from the line
 * before: code goes to the dialect's read_code, strings to read_quote and block comments to
 * read_block. A string with a hole saves itself on saved_quotes_ and pushes a Hole, so that the
 * code inside is read until the bracket that closes the hole, after which the string resumes.
 * After each line, modes that cannot span lines fall back to code.
 */
#include "compression/comment_scanner.hpp"

#include <algorithm>
#include <utility>

#include "text/utf8.hpp"

namespace tarvelline::compression::comments {
namespace {

// Two bytes or more, all the same.
bool is_run(std::string_view s) { return s.size() > 1 && s.find_first_not_of(s.front()) == std::string_view::npos; }

}  // namespace

std::size_t LineReader::char_size(std::size_t ahead) const {
    // Checks the bound first so the UTF-8 helper is never asked about a byte past the line.
    return at_ + ahead < line_.size() ? text::unit_length(line_, at_ + ahead) : 0;
}

Quote quote_of(std::string close, bool escapes, bool multi_line) {
    Quote q;
    q.close = std::move(close);
    q.escapes = escapes;
    q.multi_line = multi_line;
    return q;
}

bool CommentScanner::holds_code(std::string_view line, std::vector<bool>* code_bytes) {
    // Every byte starts as not code; the steps below set only the ranges read in code.
    if (code_bytes) code_bytes->assign(line.size(), false);
    LineReader r(line);
    escape_at_end_ = false;
    // A line joined by a backslash to a code line counts as code even when only a comment follows.
    if (joined_to_code_) r.mark_code();
    if (mode_ == Mode::LineComment) {
        r.skip_to_end();  // a spliced line comment goes on
    } else if (!read_whole_line(r)) {
        while (!r.done()) {
            const std::size_t from = r.at();
            const bool was_code = mode_ == Mode::Code;
            switch (mode_) {
                case Mode::Code:
                    // While a hole is open its brackets are counted first, so that the bracket
                    // closing the hole returns to the string instead of being read as punctuation.
                    if (holes_.empty() || !read_hole_bracket(r)) read_code(r);
                    break;
                case Mode::Quote: read_quote(r); break;
                case Mode::Block: read_block(r); break;
                case Mode::LineComment: r.skip_to_end(); break;
            }
            // A step in code reads one token; one that opened a comment read the comment.
            const bool comment = mode_ == Mode::LineComment || mode_ == Mode::Block;
            // A step that opened a string leaves mode Quote and is still filled, so a quote opener
            // is code; a step that opened a comment fills nothing.
            if (code_bytes && was_code && !comment)
                std::fill(code_bytes->begin() + from, code_bytes->begin() + r.at(), true);
        }
    }
    // Taken from this line's final mode before the resets below: only a line ending in code with a
    // trailing backslash joins the next.
    joined_to_code_ = backslash_joins_lines_ && mode_ == Mode::Code && r.holds_code() && line.ends_with('\\');
    if (mode_ == Mode::LineComment) {
        if (!(comment_splices_ && line.ends_with('\\'))) mode_ = Mode::Code;
    } else if (mode_ == Mode::Quote && !quote_.multi_line) {
        // A single-line string ends with its line unless it splices and an escape took the line's
        // last byte, as with a C string whose line ends in a backslash.
        if (!(quote_.splices && escape_at_end_)) mode_ = Mode::Code;
    }
    end_line(line);
    return r.holds_code();
}

void CommentScanner::open_quote(LineReader& r, Quote quote, std::size_t opener_size) {
    r.take(opener_size);
    quote_ = std::move(quote);
    quote_depth_ = 0;
    // Computed once per string so read_quote need not re-test the close's shape at each byte.
    close_run_ = is_run(quote_.close);
    mode_ = Mode::Quote;
}

void CommentScanner::open_single_or_triple(LineReader& r, bool escapes, bool splices) {
    // For a '"' this is three quotes: if they follow, the string spans lines and closes on three,
    // otherwise its close is the single byte.
    const std::string triple(3, r.peek());
    if (r.looking_at(triple)) {
        open_quote(r, quote_of(triple, escapes, true), 3);
        return;
    }
    Quote q = quote_of(triple.substr(0, 1), escapes, false);
    q.splices = splices;
    open_quote(r, std::move(q), 1);
}

void CommentScanner::open_block(LineReader& r, std::string_view open, std::string_view close, bool nested) {
    r.skip(open.size());
    block_open_ = open;
    block_close_ = close;
    block_nested_ = nested;
    // Depth starts at one for the opener just skipped; nested blocks raise it for each inner
    // opener.
    block_depth_ = 1;
    mode_ = Mode::Block;
}

void CommentScanner::line_comment(LineReader& r, bool splices) {
    r.skip_to_end();
    comment_splices_ = splices;
    mode_ = Mode::LineComment;
}

void CommentScanner::read_quote(LineReader& r) {
    const std::size_t close_size = quote_.close.size();
    // Only these bytes can end the string or open something inside it; the
    // bytes between them are taken in one go. (A '\0' stands for none: a NUL
    // in the text then goes the slow way below, which takes it as content.)
    const char close_first = close_size > 0 ? quote_.close.front() : '\0';
    // Set to '\0' when the string has no escapes, so the fast scan below stops only at bytes that
    // matter.
    const char escape = quote_.escapes ? '\\' : '\0';
    const char hole_first = quote_.hole.empty() ? '\0' : quote_.hole.front();
    const char nest_open = quote_.nest_open;
    while (!r.done()) {
        const std::string_view rest = r.rest();
        std::size_t plain = 0;
        while (plain < rest.size()) {
            const char c = rest[plain];
            if (c == close_first || c == escape || c == hole_first || c == nest_open) break;
            ++plain;
        }
        if (plain > 0) {
            r.take(plain);
            continue;
        }
        // Before the escapes: Swift's hole starts with a backslash.
        if (hole_first != '\0' && r.peek() == hole_first) {
            // A pair in hole_pairs, such as C#'s "{{", is content: both bytes are taken before any
            // hole is tried.
            if (r.peek(1) != '\0' && quote_.hole_pairs.find(r.peek(1)) != std::string_view::npos) {
                r.take(2);
                continue;
            }
            if (r.looking_at(quote_.hole)) {
                r.take(quote_.hole.size());
                enter_hole();
                return;
            }
        }
        if (quote_.escapes && r.peek() == '\\') {
            // Taking two at the last byte is clamped to the line's end; the flag lets holds_code
            // keep a splicing string open.
            if (r.at() + 1 == r.line().size()) escape_at_end_ = true;
            r.take(2);
            continue;
        }
        if (quote_.nest_open != '\0' && r.peek() == quote_.nest_open) {
            ++quote_depth_;
            r.take();
            continue;
        }
        if (close_size > 0 && r.peek() == close_first) {
            if (close_run_) {
                // A close of one byte repeated (C#'s raw strings): a shorter
                // run is content, taken whole, so that a long run of quotes
                // costs one look at each.
                std::size_t run = 1;
                while (run < close_size && r.peek(run) == close_first) ++run;
                // With a close of three quotes, a run of two is content taken in one step; a run
                // of three or more closes at its first three.
                if (run < close_size) {
                    r.take(run);
                    continue;
                }
            } else if (!r.looking_at(quote_.close)) {
                r.take();
                continue;
            }
            // With doubled, the close written twice, such as two quotes in a string closed by one,
            // is content and both copies are taken.
            if (quote_.doubled && r.rest().substr(close_size).starts_with(quote_.close)) {
                r.take(2 * close_size);
                continue;
            }
            r.take(close_size);
            // A close that matches an opened nest_open only lowers the depth; the string ends when
            // none is open.
            if (quote_depth_ > 0) {
                --quote_depth_;
                continue;
            }
            mode_ = Mode::Code;
            return;
        }
        r.take();
    }
}

void CommentScanner::read_block(LineReader& r) {
    // As in a string, the bytes that cannot open or close the block are skipped in one go.
    const char close_first = block_close_.front();
    // Without nesting, open_first equals close_first, so the scan stops only where the close might
    // begin.
    const char open_first = block_nested_ ? block_open_.front() : close_first;
    while (!r.done()) {
        const std::string_view rest = r.rest();
        std::size_t plain = 0;
        while (plain < rest.size() && rest[plain] != close_first && rest[plain] != open_first) ++plain;
        if (plain > 0) {
            r.skip(plain);
            continue;
        }
        // The opener is tested before the close so that an inner block raises the depth.
        if (block_nested_ && r.looking_at(block_open_)) {
            ++block_depth_;
            r.skip(block_open_.size());
        } else if (r.looking_at(block_close_)) {
            r.skip(block_close_.size());
            if (--block_depth_ == 0) {
                mode_ = Mode::Code;
                return;
            }
        } else {
            // A byte that starts the close without completing it is comment, skipped alone.
            r.skip();
        }
    }
}

void CommentScanner::enter_hole() {
    // Shared only by short strings, whose comparison costs little.
    constexpr std::size_t kShared = 16;
    // A hole in a short string equal to the last saved one reuses that entry instead of saving
    // another copy.
    const bool shared = !saved_quotes_.empty() && quote_.close.size() <= kShared &&
                        quote_.hole.size() <= kShared && saved_quotes_.back().quote == quote_;
    if (!shared) saved_quotes_.push_back(SavedQuote{std::move(quote_), close_run_});
    const std::size_t quote = saved_quotes_.size() - 1;
    // The innermost hole's count grows only if it uses the same saved string at the same nest
    // depth with no bracket open; otherwise a new Hole is pushed.
    if (shared && holes_.back().quote == quote && holes_.back().quote_depth == quote_depth_ &&
        holes_.back().brackets == 0)
        ++holes_.back().count;
    else
        holes_.push_back(Hole{quote, 1, quote_depth_, 0});
    mode_ = Mode::Code;
}

void CommentScanner::leave_hole() {
    // Copied, since the entry may be popped on the next line.
    const Hole hole = holes_.back();
    if (hole.count > 1)
        --holes_.back().count;  // the next one out had no bracket open
    else
        holes_.pop_back();
    SavedQuote& saved = saved_quotes_[hole.quote];
    close_run_ = saved.close_run;
    // The saved string is moved out and popped only when no hole left on top still uses it;
    // otherwise a copy is restored and the entry stays for the outer holes.
    if (hole.count == 1 && (holes_.empty() || holes_.back().quote != hole.quote)) {
        quote_ = std::move(saved.quote);
        saved_quotes_.pop_back();
    } else {
        quote_ = saved.quote;
    }
    quote_depth_ = hole.quote_depth;
    mode_ = Mode::Quote;
}

bool CommentScanner::read_hole_bracket(LineReader& r) {
    if (holes_.empty()) return false;
    const char c = r.peek();
    Hole& hole = holes_.back();
    const char open = saved_quotes_[hole.quote].quote.hole.back();
    // The hole opener's last byte is its bracket: "$(" and "\(" end with ")", every other hole
    // with "}".
    const char close = open == '(' ? ')' : '}';
    if (c == open) {
        ++hole.brackets;
    } else if (c == close && hole.brackets > 0) {
        --hole.brackets;
    } else if (c == close) {
        leave_hole();
    } else {
        // Any other byte is left for read_code.
        return false;
    }
    r.take();
    return true;
}

}  // namespace tarvelline::compression::comments
