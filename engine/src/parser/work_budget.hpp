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

// Memory: error recovery on text it cannot settle (a few kilobytes of `x=>`
// in C) walks the paths of a parse stack that merges as many versions as the
// text has tokens, copying each path, as long as the stack, to follow its
// branches: it took gigabytes and minutes for a file of kilobytes. Two bounds
// hold one file's work (its parse, query and details) and are asked wherever
// the time budget is, and before each such copy:
// - the parser may copy at most kBranchCopiesFloor plus kBranchCopiesPerByte
//   for each byte of the text of entries of stack paths (8 bytes each). Real
//   files copy a few thousand, a 10 MB minified bundle some 200,000;
// - the parsing library may hold at most kFileMemoryFloor plus
//   kFileMemoryPerByte for each byte (library_memory.hpp). A real file's tree
//   with its parse takes from ten to a hundred times its text, text dense
//   with short tokens (a line `f(a)` repeated) nearly three hundred times,
//   which the floor covers up to some 5 MB. What is held beyond the budget
//   costs time to take down, after the deadline. It is never more than
//   kFileMemoryCeiling, so that no text, however large, takes the library
//   past what a process limited to 4 GB of address space can give it
//   (ordinary text needs that much from about 25 MB on).
// A file over either counts as a file whose symbols cannot be parsed, and
// its memory goes back at once.
inline constexpr std::uint64_t kBranchCopiesFloor = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kBranchCopiesPerByte = 1;
inline constexpr std::int64_t kFileMemoryFloor = std::int64_t{128} << 20;
inline constexpr std::int64_t kFileMemoryPerByte = 256;
inline constexpr std::int64_t kFileMemoryCeiling = std::int64_t{2} << 30;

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

// The memory budget for the work on one text, which starts when it is made
// and counts what the parsing library holds on the calling thread (which does
// all of that work) beyond what it held then. Check it on that thread.
class FileMemoryBudget {
public:
    explicit FileMemoryBudget(std::size_t text_bytes);

    // Whether the work is over its budget, given how many entries of stack
    // paths the parse has copied so far (ts_parser_branch_copies).
    bool exceeded(std::uint64_t branch_copies) const;

private:
    std::int64_t start_;
    std::int64_t bytes_limit_;
    std::uint64_t copies_limit_;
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

// Replaces the floors of the memory budget for as long as it lives, like
// ScopedFileTimeBudgetForTesting.
class ScopedFileMemoryBudgetForTesting {
public:
    ScopedFileMemoryBudgetForTesting(std::uint64_t branch_copies_floor, std::int64_t bytes_floor);
    ~ScopedFileMemoryBudgetForTesting();
    ScopedFileMemoryBudgetForTesting(const ScopedFileMemoryBudgetForTesting&) = delete;
    ScopedFileMemoryBudgetForTesting& operator=(const ScopedFileMemoryBudgetForTesting&) = delete;

private:
    std::uint64_t saved_copies_floor_;
    std::int64_t saved_bytes_floor_;
};

}  // namespace tarvelline::parser
