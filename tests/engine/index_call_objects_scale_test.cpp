// Resolving calls on objects stays linear in the number of objects of one
// name: a file of thousands of functions that each hold their own `res`
// (test helpers, a bundle) does not try every `res` for every call.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

// Processor time of the whole process, the build's workers included.
double process_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double build_seconds(const std::string& unit, int copies) {
    TempDir repo;
    std::string text;
    for (int k = 0; k < copies; ++k) text += unit;
    repo.write("big.js", text);
    const double start = process_seconds();
    const BuiltIndex built = build_fixture_index(repo);
    const double seconds = process_seconds() - start;
    EXPECT_FALSE(built.graph.symbol_calls.empty());
    return seconds;
}

// Eight times the input may cost about eight times the time; a cost that grows
// with the square of the size would take sixty-four times as long. The best of
// three builds of each size, in alternating rounds.
constexpr double kLinearRatioLimit = 24.0;

TEST(IndexCallObjectsScale, FunctionsOwnObjectsOfOneNameCostLinearly) {
    struct Shape {
        const char* what;
        const char* unit;
    };
    const Shape shapes[] = {
        {"each function calls its own object",
         "function g() { var res = { send: function () { res.send(); } }; res.send(); }\n"},
        {"all on one line", "function g() { var res = { send: function () { res.send(); } }; res.send(); } "},
        {"beside a receiver no object stands for",
         "function g() { var res = { send: function () { x.send(); } }; res.send(); x.send(); }\n"},
        {"calls outside every function that holds one",
         "function g() { var res = { send: function () {} }; }\nfunction h() { res.send(); }\n"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        double small = 1e9;
        double large = 1e9;
        for (int round = 0; round < 3; ++round) {
            small = std::min(small, build_seconds(shape.unit, 500));
            large = std::min(large, build_seconds(shape.unit, 4000));
        }
        ASSERT_GT(small, 0.0);
        EXPECT_LT(large / small, kLinearRatioLimit);
    }
}

}  // namespace
