// Driver for bench/comment_scan.sh: the time of the balanced level's comment
// scan (whole_line_comments) on hostile texts, a short unit repeated up to a
// given size, per dialect. Each scanner must be linear in the size of its
// text, whatever the text holds.
//
//   comment_scan [MB...]        (default: 1 8)
//
// Prints, for each shape, the processor time at each size and the ratio of the
// last time to the first, which for a linear scanner stays near the ratio of
// the sizes; then the longest time at each size against the parse budget of
// a file of that size, within which the balanced level must stay.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compression/comment_lines.hpp"
#include "compression/lines.hpp"
#include "parser/work_budget.hpp"

namespace {

using tarvelline::compression::CommentDialect;
using D = CommentDialect;

struct Shape {
    const char* name;
    D dialect;
    std::string head;  // once, before the units
    std::string unit;  // repeated up to the size
    // Instead: a line of `unit` a quarter of the size long, then a line of
    // runs of `unit` an eighth of the size long, each ended by an 'x' (C#'s
    // raw strings: a close that grows with the text, and many runs too
    // short for it).
    bool scaled_runs = false;
};

std::vector<Shape> shapes() {
    const std::string q = "\"";
    return {
        // A run of one quote on one line, in every scanner.
        {"c quotes", D::CFamily, "", q},
        {"c# quotes", D::CSharp, "", q},
        {"java quotes", D::Java, "", q},
        {"javascript quotes", D::JavaScript, "", q},
        {"go quotes", D::Go, "", q},
        {"rust quotes", D::Rust, "", q},
        {"kotlin quotes", D::Kotlin, "", q},
        {"swift quotes", D::Swift, "", q},
        {"scala quotes", D::Scala, "", q},
        {"scss quotes", D::Scss, "", q},
        {"css quotes", D::Css, "", q},
        {"python quotes", D::Python, "", q},
        {"shell quotes", D::Shell, "", q},
        {"ruby quotes", D::Ruby, "", q},
        {"r quotes", D::R, "", q},
        {"elixir quotes", D::Elixir, "", q},
        {"yaml quotes", D::Yaml, "", q},
        {"toml quotes", D::Toml, "", q},
        {"c single quotes", D::CFamily, "", "'"},
        {"java text blocks", D::Java, "", "\"\"\""},
        {"scala interpolated quotes", D::Scala, "", "s\"\"\""},
        {"c# raw quotes, short close runs", D::CSharp, std::string(4096, '"') + "\n", std::string(4095, '"') + "x"},
        {"c# raw quotes, scaled close runs", D::CSharp, "", q, true},
        {"c# verbatim quotes", D::CSharp, "@\"", q},
        // Interpolations: closed, and opened without end.
        {"kotlin templates", D::Kotlin, "", "val t = \"${m[\"/*\"]}\"\n"},
        {"kotlin open templates", D::Kotlin, "", "\"${"},
        {"scala interpolations", D::Scala, "", "s\"${\"/*\"}\"\n"},
        {"scala open interpolations", D::Scala, "", "s\"${"},
        {"swift interpolations", D::Swift, "", "\"\\(d[\"/*\"])\"\n"},
        {"swift open interpolations", D::Swift, "", "\"\\("},
        {"swift hashes", D::Swift, "", "#"},
        {"swift raw open interpolations", D::Swift, "", "#\"\\#("},
        {"c# interpolations", D::CSharp, "", "$\"{d[\"/*\"]}\"\n"},
        {"c# open interpolations", D::CSharp, "", "$\"{"},
        {"kotlin open templates in brackets", D::Kotlin, "", "\"${("},
        {"c# raw open interpolations", D::CSharp, "", "$\"\"\"{"},
        {"c# dollars", D::CSharp, "", "$"},
        {"javascript open templates", D::JavaScript, "", "`${"},
        {"javascript slashes", D::JavaScript, "", "(/"},
        {"ruby open interpolations", D::Ruby, "", "\"#{"},
        {"scss open interpolations", D::Scss, "", "\"#{"},
        {"shell open commands", D::Shell, "", "\"$("},
        // Nested block comments and their openers.
        {"rust nested blocks", D::Rust, "", "/*"},
        {"rust raw string hashes", D::Rust, "", "r#"},
        {"c block openers", D::CFamily, "", "/*"},
        {"yaml block indicators", D::Yaml, "", "[|-+-+-+-,"},
        {"r percents", D::R, "", "% "},
    };
}

double thread_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string text_of(const Shape& s, std::size_t bytes) {
    if (s.scaled_runs) {
        std::string text;
        for (std::size_t i = 0; i < bytes / 4; i += s.unit.size()) text += s.unit;
        text.push_back('\n');
        std::string run;
        for (std::size_t i = 0; i + 1 < bytes / 8; i += s.unit.size()) run += s.unit;
        run.push_back('x');
        while (text.size() < bytes) text += run;
        text.push_back('\n');
        return text;
    }
    std::string text = s.head;
    text.reserve(bytes + s.unit.size() + 1);
    while (text.size() < bytes) text += s.unit;
    text.push_back('\n');
    return text;
}

// The best of three runs, in seconds of processor time.
double scan_seconds(const Shape& s, std::size_t bytes) {
    const std::string text = text_of(s, bytes);
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto lines = tarvelline::compression::split_lines(text);
        const double start = thread_seconds();
        const auto flags = tarvelline::compression::whole_line_comments(lines, s.dialect);
        const double spent = thread_seconds() - start;
        if (flags.size() != lines.size()) std::abort();
        if (spent < best) best = spent;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> sizes_mb;
    for (int i = 1; i < argc; ++i) sizes_mb.push_back(std::atof(argv[i]));
    if (sizes_mb.size() < 2) sizes_mb = {1, 8};
    std::printf("%-34s", "shape");
    for (double mb : sizes_mb) std::printf(" %9.3g MB", mb);
    std::printf("   ratio (sizes x%.3g)\n", sizes_mb.back() / sizes_mb.front());
    std::vector<double> longest(sizes_mb.size(), 0.0);
    const char* only = std::getenv("COMMENT_SCAN_ONLY");
    for (const Shape& s : shapes()) {
        if (only != nullptr && std::string(s.name).find(only) == std::string::npos) continue;
        std::printf("%-34s", s.name);
        std::vector<double> times;
        for (double mb : sizes_mb) {
            times.push_back(scan_seconds(s, static_cast<std::size_t>(mb * 1024 * 1024)));
            if (times.back() > longest[times.size() - 1]) longest[times.size() - 1] = times.back();
            std::printf(" %10.4f s", times.back());
            std::fflush(stdout);
        }
        std::printf("   %6.2f\n", times.front() > 0 ? times.back() / times.front() : 0.0);
    }
    namespace parser = tarvelline::parser;
    for (std::size_t i = 0; i < sizes_mb.size(); ++i) {
        const double bytes = sizes_mb[i] * 1024 * 1024;
        const double budget = std::chrono::duration<double>(parser::kFileTimeFloor).count() +
                              std::chrono::duration<double>(parser::kFileTimePerByte).count() * bytes;
        std::printf("longest at %g MB: %.4f s, %.2f%% of the file's parse budget (%.1f s)\n", sizes_mb[i], longest[i],
                    100.0 * longest[i] / budget, budget);
    }
    return 0;
}
