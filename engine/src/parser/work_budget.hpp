#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tarvelline::parser {

// The bounds that keep one file, whatever it holds, from stalling or exhausting
// a call. Every road that parses source (the symbol pass, single-file parsing,
// the index build, chunking and embedding) goes through SymbolParser, which
// applies them; they are set here and nowhere else.
//
// Time: a file's parse, its symbol query and its symbol details must finish
// within kFileTimeFloor plus kFileTimePerByte for each byte of its text, in
// processor time of the thread that does them. Real
// source runs at several megabytes a second, so the allowance (250 KB/s past a
// two-second floor) is far above the slowest real file; pathological nesting,
// which drives the parser's error recovery and the query's pending matches far
// past linear time, is cut off. A file over its budget counts as a file whose
// symbols cannot be parsed: it is kept, with no symbols.
inline constexpr std::chrono::milliseconds kFileTimeFloor{2000};
inline constexpr std::chrono::nanoseconds kFileTimePerByte{4000};

// Query: at most kQueryMatchLimit matches may be in progress at once. The query
// engine numbers its in-progress capture lists with 16 bits, so tens of
// thousands of them (deeply nested text) would make it read stale captures and
// crash; real files keep a few hundred at most. A file that exceeds the limit
// counts as a file whose symbols cannot be parsed.
inline constexpr std::uint32_t kQueryMatchLimit = 8192;

// Stack: OCaml's scanner reads a comment by calling itself for each comment
// nested in it, some fifty bytes of stack a level, so that a line of `(*` a
// megabyte long nests far deeper than any thread's stack allows. A text that
// holds more than kScannerNestingInline comment openers is parsed on a thread
// of its own, with kScannerStackPerOpener bytes of stack for each opener; a
// text that would need more than kScannerStackLimit counts as a file whose
// symbols cannot be parsed.
inline constexpr std::size_t kScannerNestingInline = 10000;
inline constexpr std::size_t kScannerStackPerOpener = 128;
inline constexpr std::size_t kScannerStackLimit = std::size_t{1} << 30;

// Memory: a syntax tree takes up to about a hundred times the bytes of its
// text, so the texts of files from kLargeTextBytes on are parsed at once only
// while their sizes add up to at most kLargeTextsInFlight (one file alone is
// always admitted). Smaller files are not held back.
inline constexpr std::size_t kLargeTextBytes = std::size_t{1} << 20;
inline constexpr std::size_t kLargeTextsInFlight = std::size_t{24} << 20;

// Holds a large text's share of kLargeTextsInFlight for its lifetime, waiting
// until the share is free; texts below kLargeTextBytes pass at once. Safe to
// use from any number of threads.
class LargeTextAdmission {
public:
    explicit LargeTextAdmission(std::size_t text_bytes);
    ~LargeTextAdmission();
    LargeTextAdmission(const LargeTextAdmission&) = delete;
    LargeTextAdmission& operator=(const LargeTextAdmission&) = delete;

private:
    std::size_t held_ = 0;
};

// A deadline for the work on one text, fixed when the work starts. It counts
// the processor time of the calling thread, which does all of that work, so a
// loaded machine slows the work down without cutting it short. Check it on the
// thread that made it.
class FileDeadline {
public:
    explicit FileDeadline(std::size_t text_bytes);

    // Whether the thread has used up the budget; once it has, always. Cheap
    // enough for the parse's and the query's progress callbacks, which come
    // every few microseconds, and for the lexer's guards: reading the thread's
    // processor clock is a system call, so it is read only once the steady
    // clock (read in user space) shows that enough time has gone by for the
    // rest of the budget to be spent, since a thread cannot use more processor
    // time than passes.
    bool passed();

    // Whether passed() has said so already; reads no clock.
    bool passed_already() const { return passed_; }

private:
    std::chrono::nanoseconds end_;                     // thread processor time
    std::chrono::steady_clock::time_point recheck_at_;  // not passed before then
    bool passed_ = false;
};

// Makes `deadline` the one that thread_deadline_passed() asks on this thread
// for as long as the scope lives. Scopes nest; the deadline must outlive it.
class ThreadDeadlineScope {
public:
    explicit ThreadDeadlineScope(FileDeadline& deadline);
    ~ThreadDeadlineScope();
    ThreadDeadlineScope(const ThreadDeadlineScope&) = delete;
    ThreadDeadlineScope& operator=(const ThreadDeadlineScope&) = delete;

private:
    FileDeadline* saved_;
};

// Whether the deadline of this thread's innermost ThreadDeadlineScope has
// passed; false when there is none. For the guards around a grammar's lexer
// and scanner (guarded_grammar.hpp), which the runtime calls with nothing
// that leads back to the parse, once per token: it reads the clock on a
// fraction of the requests only, so it may say so a few requests late.
bool thread_deadline_passed();

// Replaces the time budget for as long as it lives, so that tests can show the
// cut-off on small inputs quickly. Not for production use; not thread-safe
// against parses running at the same moment.
class ScopedFileTimeBudgetForTesting {
public:
    ScopedFileTimeBudgetForTesting(std::chrono::nanoseconds floor, std::chrono::nanoseconds per_byte);
    ~ScopedFileTimeBudgetForTesting();
    ScopedFileTimeBudgetForTesting(const ScopedFileTimeBudgetForTesting&) = delete;
    ScopedFileTimeBudgetForTesting& operator=(const ScopedFileTimeBudgetForTesting&) = delete;

private:
    std::chrono::nanoseconds saved_floor_;
    std::chrono::nanoseconds saved_per_byte_;
};

}  // namespace tarvelline::parser
