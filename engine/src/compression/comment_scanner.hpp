#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compression/comment_dialect.hpp"
#include "text/ascii_bytes.hpp"

// The machinery shared by the comment scanners of the dialects. A scanner
// reads a text line by line, carrying from one line to the next whatever
// spans lines (a string, a block comment, a here-document), and tells for each
// line whether it holds code: anything but white space and comments. Bytes of
// strings are code. When a scanner cannot be sure, it errs towards code: a
// comment kept costs a few tokens, a line of code dropped changes the program.
namespace tarvelline::compression::comments {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Letters, digits, '_' and every byte of a non-ASCII character.
inline bool is_word(char c) { return text::is_name_byte(c); }

// One line being read.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    std::string_view line() const { return line_; }
    std::size_t at() const { return at_; }
    bool done() const { return at_ >= line_.size(); }
    char peek(std::size_t ahead = 0) const { return at_ + ahead < line_.size() ? line_[at_ + ahead] : '\0'; }
    // The byte before the read position, '\0' at the line's start.
    char previous() const { return at_ > 0 ? line_[at_ - 1] : '\0'; }
    bool looking_at(std::string_view s) const { return line_.substr(at_).starts_with(s); }
    // Bytes of the character `ahead` bytes on (1 for a byte that starts
    // none), 0 past the end of the line.
    std::size_t char_size(std::size_t ahead) const;
    std::string_view rest() const { return line_.substr(at_); }
    // Whether code was met on the line.
    bool holds_code() const { return code_; }

    // Reads `n` bytes of code (white space among them is not code).
    void take(std::size_t n = 1) {
        const std::size_t end = n < line_.size() - at_ ? at_ + n : line_.size();
        for (; !code_ && at_ < end; ++at_) code_ = !is_blank(line_[at_]);
        at_ = end;
    }
    // Counts the line as code whatever it holds.
    void mark_code() { code_ = true; }
    // Reads `n` bytes of a comment.
    void skip(std::size_t n = 1) { at_ = n < line_.size() - at_ ? at_ + n : line_.size(); }
    void skip_to_end() { at_ = line_.size(); }

private:
    std::string_view line_;
    std::size_t at_ = 0;
    bool code_ = false;
};

// What ends a string and what it allows inside.
struct Quote {
    std::string close;            // the text that ends it
    bool escapes = true;          // a backslash takes the next byte with it
    bool doubled = false;         // `close` written twice stands for itself
    bool multi_line = false;      // may run on past the end of a line
    bool splices = false;         // a single-line one runs on past a line that ends in a backslash
    char nest_open = '\0';        // an opening bracket that nests with `close` (Ruby's %w(...))
    std::string hole;             // opens code inside the string ("${", "#{", "$(", Swift's "\("),
                                  // closed by the bracket that matches its last byte
    std::string_view hole_pairs;  // bytes that after the hole's first byte make a pair standing
                                  // for itself (Scala's "$$" and "$\"", C#'s "{{")

    bool operator==(const Quote&) const = default;
};

// A string ending in `close`, without nesting or holes.
Quote quote_of(std::string close, bool escapes, bool multi_line);

class CommentScanner {
public:
    virtual ~CommentScanner() = default;

    // Reads the next line (without its line break); true when it holds code.
    // With `code_bytes`, also tells which of its bytes are code: it is resized
    // to the line's length and each byte read as code, outside any string or
    // comment, is set (an opener that begins a string counts as code, one that
    // begins a comment does not).
    bool holds_code(std::string_view line, std::vector<bool>* code_bytes = nullptr);

protected:
    // A dialect may take a whole line before the common reading: a line of a
    // here-document, of a block scalar, of an =begin block. It reads the line
    // (taking or skipping its bytes) and returns true, or returns false to
    // leave the line to the common reading.
    virtual bool read_whole_line(LineReader&) { return false; }
    // Reads at least one byte of code in the dialect's own way: a comment
    // opener, a string opener, a word, a number, a punctuation byte.
    virtual void read_code(LineReader& r) = 0;
    // Called after each line, whatever read it.
    virtual void end_line(std::string_view /*line*/) {}

    // Takes the opener (`opener_size` bytes) and enters the string.
    void open_quote(LineReader& r, Quote quote, std::size_t opener_size);
    // Takes the quote byte at the read position, tripled when it is, and
    // enters its string: a tripled one may span lines, a single one ends
    // with its line (with `splices`, unless that ends in a backslash).
    void open_single_or_triple(LineReader& r, bool escapes, bool splices);
    // Skips the opener and enters a block comment ending in `close`; with
    // `nested`, each `open` inside it needs a `close` of its own.
    void open_block(LineReader& r, std::string_view open, std::string_view close, bool nested);
    // The rest of the line is a comment; with `splices`, so is the next line
    // while a line ends in a backslash.
    void line_comment(LineReader& r, bool splices);

    bool in_code() const { return mode_ == Mode::Code; }
    bool in_hole() const { return !holes_.empty(); }

    // Set by dialects in which a backslash at the end of a line joins the
    // next line to it (C's splices, the continuation lines of the shell,
    // Python and Ruby): a line so joined to code is part of that code's line
    // and counts as code, also when it holds only a comment, since without it
    // the line after would be joined instead (into a macro, a command, a
    // statement).
    bool backslash_joins_lines_ = false;

private:
    enum class Mode { Code, Quote, Block, LineComment };

    void read_quote(LineReader& r);
    void read_block(LineReader& r);
    // Brackets in code while a string's hole is open; true when the byte was one.
    bool read_hole_bracket(LineReader& r);
    // Leaves the string for code in its hole, and goes back to it.
    void enter_hole();
    void leave_hole();

    // A string left for a hole, to go back to when the hole closes.
    struct SavedQuote {
        Quote quote;
        bool close_run = false;
    };
    // Holes nested directly in one another, in equal strings, share one:
    // `count` of them, all but the innermost with no bracket open.
    struct Hole {
        std::size_t quote = 0;   // its string, in saved_quotes_
        std::size_t count = 1;
        int quote_depth = 0;     // the string's open nested brackets
        int brackets = 0;        // brackets opened inside the innermost and not closed
    };

    Mode mode_ = Mode::Code;
    Quote quote_;
    int quote_depth_ = 0;  // nested brackets open in the string
    bool close_run_ = false;  // the string's close is one byte repeated
    std::vector<Hole> holes_;
    // The strings of the open holes, one for a run of holes of equal short
    // strings, so that a line of strings nested in holes a million deep costs
    // no memory for each.
    std::vector<SavedQuote> saved_quotes_;
    std::string block_open_;
    std::string block_close_;
    bool block_nested_ = false;
    int block_depth_ = 0;
    bool comment_splices_ = false;
    bool escape_at_end_ = false;  // the line's last byte was taken by a string escape
    bool joined_to_code_ = false;  // the line before was code that ends in a backslash
};

std::unique_ptr<CommentScanner> make_c_family_scanner(CommentDialect dialect);
std::unique_ptr<CommentScanner> make_script_scanner(CommentDialect dialect);
std::unique_ptr<CommentScanner> make_config_scanner(CommentDialect dialect);

}  // namespace tarvelline::compression::comments
