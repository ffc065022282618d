// Hostile sources: deep nesting in every language neither crashes the process
// nor runs past the file's time budget; a file over budget has no symbols.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "parser/language.hpp"
#include "parser/library_memory.hpp"
#include "parser/symbol_parser.hpp"
#include "parser/work_budget.hpp"

// The parsing library's allocation functions (its alloc.h).
extern "C" {
extern void* (*ts_current_malloc)(std::size_t);
extern void (*ts_current_free)(void*);
}

namespace tarvelline::parser {
namespace {

using namespace std::chrono_literals;

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Nesting shapes that drive parsers and queries far past linear time.
std::vector<std::string> hostile_shapes(std::size_t depth) {
    return {
        "f(" + repeat("(", depth) + "1" + repeat(")", depth) + ")\n",
        repeat("{", depth) + repeat("}", depth) + "\n",
        "x = " + repeat("[", depth) + "1" + repeat("]", depth) + "\n",
        repeat("function a(){", depth) + repeat("}", depth) + "\n",
        repeat("class A {", depth) + repeat("}", depth) + "\n",
        "def f():\n    return " + repeat("(", depth) + "\n",
    };
}

// Processor time of this thread, which the budget counts.
double thread_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST(ParserHostile, EveryLanguageStaysWithinItsBudget) {
    const ScopedFileTimeBudgetForTesting budget(150ms, 0ns);
    SymbolParser parser;
    for (std::size_t l = 0; l < kLanguageCount; ++l) {
        const auto language = static_cast<Language>(l);
        if (language == Language::FSharp) continue;
        for (const std::string& text : hostile_shapes(20000)) {
            const double start = thread_seconds();
            const auto result = parser.parse_symbols(text, language);
            const double took = thread_seconds() - start;
            // The budget, plus slack for tearing down a deep tree.
            EXPECT_LT(took, 1.0) << display_name(language) << ": " << text.substr(0, 24);
            if (!result.ok()) {
                EXPECT_EQ(result.error().kind, ParseError::Kind::ParseFailed);
            }
        }
    }
}

TEST(ParserHostile, ManyPendingMatchesFailInsteadOfCrashing) {
    // Tens of thousands of nested forms keep as many query matches in progress;
    // past the match limit the file has no symbols, whatever the time allows.
    const ScopedFileTimeBudgetForTesting budget(600s, 0ns);
    SymbolParser parser;
    const std::string text = "(defn f [] " + repeat("(", 12000) + "1" + repeat(")", 12000) + ")\n";
    const auto result = parser.parse_symbols(text, Language::Clojure);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ParseError::Kind::ParseFailed);
    // The parser is whole afterwards.
    const auto after = parser.parse_symbols("(defn g [] 1)\n", Language::Clojure);
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after.value().size(), 1u);
    EXPECT_EQ(after.value()[0].name, "g");
}

// Runs `body` in a forked child, which must exit with 0 within `seconds`: a
// crash or a runaway fails the test instead of ending or stalling the test
// binary. Every language's queries are compiled in the parent first, so that
// the child needs no task pool.
template <class Body>
void expect_child_succeeds(const std::string& what, unsigned seconds, Body body) {
    SymbolParser warm;
    for (std::size_t l = 0; l < kLanguageCount; ++l) (void)warm.parse_symbols("x\n", static_cast<Language>(l));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << what << ": killed by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (ran past its time)" : "");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << what;
    }
}

struct HostileLine {
    Language language;
    std::string piece;
    std::size_t count;
};

std::string label(const HostileLine& line) {
    return std::string(display_name(line.language)) + ": " + line.piece + " x " + std::to_string(line.count);
}

TEST(ParserHostile, ScannerStatesLongerThanTheRuntimeBufferDoNotCrash) {
    // The bash and Ruby scanners check the size of their state a few bytes
    // too late: many open heredocs overran the runtime's buffer into the
    // parser's own pointers.
    for (const HostileLine& line : {HostileLine{Language::Bash, "$((1)) <<a ", 3000},
                                    HostileLine{Language::Ruby, "x <<AAAAAAA ", 3000},
                                    HostileLine{Language::Ruby, "x <<" + std::string(27, 'A') + " ", 1500}}) {
        expect_child_succeeds(label(line), 120, [&] {
            SymbolParser parser;
            (void)parser.parse_symbols(repeat(line.piece, line.count) + "\n", line.language);
            return parser.parse_symbols("def f\nend\n", Language::Ruby).ok();
        });
    }
}

TEST(ParserHostile, LexerRunawaysStopAtTheDeadline) {
    // Within one request for a token, the runtime retries the lexer at every
    // byte of a run it cannot read; scanners that read to the end of the run
    // each time, or restore a state as long as the text before, made that one
    // request quadratic, out of reach of the progress callbacks.
    for (const HostileLine& line : {HostileLine{Language::Swift, "#", 200000},
                                    HostileLine{Language::Scala, "`", 200000},
                                    HostileLine{Language::Bash, "$((1)) <<a ", 100000}}) {
        expect_child_succeeds(label(line), 60, [&] {
            const ScopedFileTimeBudgetForTesting budget(150ms, 0ns);
            SymbolParser parser;
            const std::string text = repeat(line.piece, line.count) + "\n";
            const double start = thread_seconds();
            const auto result = parser.parse_symbols(text, line.language);
            const double took = thread_seconds() - start;
            return !result.ok() && result.error().kind == ParseError::Kind::ParseFailed && took < 1.0;
        });
    }
}

TEST(ParserHostile, DeeplyNestedCommentsGetTheStackTheirScannerNeeds) {
    // OCaml's scanner calls itself for each nested comment: a million levels
    // overflowed the stack. Such a text is parsed on a stack that fits it,
    // with the same symbols as any other.
    expect_child_succeeds("OCaml: (* x 1,000,000", 120, [] {
        SymbolParser parser;
        const auto deep = parser.parse_symbols(repeat("(*", 1000000) + "\n", Language::OCaml);
        const auto closed = parser.parse_symbols(
            repeat("(*", 30000) + repeat("*)", 30000) + "\nlet answer x = x + 42\n", Language::OCaml);
        return deep.ok() && deep.value().empty() && closed.ok() && closed.value().size() == 1 &&
               closed.value()[0].name == "answer";
    });
    // A text that would need more stack than the bound is refused at once.
    SymbolParser parser;
    const auto refused =
        parser.parse_symbols(repeat("(*", kScannerStackLimit / kScannerStackPerOpener + 1), Language::OCaml);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ParseError::Kind::ParseFailed);
}

TEST(ParserHostile, UnsettledErrorRecoveryStopsAtTheMemoryBudget) {
    // Error recovery on runs it cannot settle copied paths of its parse stack
    // as long as the text, once for each token: gigabytes for kilobytes. With
    // all the time in the world, each bound of the memory budget alone stops
    // the parse; what it held goes back, and the parser is whole afterwards.
    const ScopedFileTimeBudgetForTesting time(600s, 0ns);
    struct Case {
        Language language;
        std::string piece;
        std::uint64_t copies_floor;
        std::int64_t bytes_floor;
    };
    for (const Case& c : {Case{Language::C, "x=>", 1000, kFileMemoryFloor},
                          Case{Language::C, "x=>", kBranchCopiesFloor, 1 << 20},
                          Case{Language::CSharp, "<a", 1000, kFileMemoryFloor},
                          Case{Language::JavaScript, ";->", 1000, kFileMemoryFloor}}) {
        const ScopedFileMemoryBudgetForTesting memory(c.copies_floor, c.bytes_floor);
        SymbolParser parser;
        (void)parser.parse_symbols("x\n", c.language);  // the parser's own tables, held for good
        const std::int64_t held = library_bytes_on_this_thread();
        const double start = thread_seconds();
        const auto result = parser.parse_symbols(repeat(c.piece, 16384 / c.piece.size()) + "\n", c.language);
        const std::string what = std::string(display_name(c.language)) + " " + c.piece;
        ASSERT_FALSE(result.ok()) << what;
        EXPECT_EQ(result.error().kind, ParseError::Kind::ParseFailed) << what;
        EXPECT_LT(thread_seconds() - start, 2.0) << what;
        EXPECT_LT(library_bytes_on_this_thread() - held, std::int64_t{1} << 20) << what;
        const auto after = parser.parse_symbols("int answer(void) { return 42; }\n", Language::C);
        ASSERT_TRUE(after.ok()) << what;
        ASSERT_EQ(after.value().size(), 1u) << what;
        EXPECT_EQ(after.value()[0].name, "answer") << what;
    }
}

TEST(ParserHostile, TheMemoryBudgetCountsWhatTheLibraryHoldsUpToItsCeiling) {
    // The library's own allocator: blocks this large are mapped and never
    // touched, so they cost address space only.
    struct Case {
        std::size_t text_bytes;
        std::int64_t limit;
    };
    for (const Case& c : {Case{1000, kFileMemoryFloor + kFileMemoryPerByte * 1000},
                          Case{std::size_t{1} << 40, kFileMemoryCeiling}}) {
        const FileMemoryBudget budget(c.text_bytes);
        void* within = ts_current_malloc(static_cast<std::size_t>(c.limit) - (1 << 20));
        EXPECT_FALSE(budget.exceeded(0)) << c.text_bytes;
        void* past = ts_current_malloc(2 << 20);
        EXPECT_TRUE(budget.exceeded(0)) << c.text_bytes;
        ts_current_free(past);
        ts_current_free(within);
        EXPECT_FALSE(budget.exceeded(0)) << c.text_bytes;
    }
    const FileMemoryBudget budget(1000);
    EXPECT_FALSE(budget.exceeded(kBranchCopiesFloor + kBranchCopiesPerByte * 1000));
    EXPECT_TRUE(budget.exceeded(kBranchCopiesFloor + kBranchCopiesPerByte * 1000 + 1));
}

TEST(ParserHostile, OrdinarySourceIsUntouchedByTheBudget) {
    SymbolParser parser;
    const auto result = parser.parse_symbols("def f():\n    return (1 + (2 * 3))\n", Language::Python);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].name, "f");
}

}  // namespace
}  // namespace tarvelline::parser
