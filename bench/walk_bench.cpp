// Walk and scan throughput on large real trees, the driver of bench/walk.sh.
//   walk_bench walk ROOT...     one metadata-only scan of every root, then exit
//                               (timed from outside, like the peer it is compared with)
//   walk_bench report ROOT...   in-process figures: raw walk, metadata scan, and the
//                               full `scan` pass (reads and counts every kept file)
// Several roots are processed together on the shared pool, as one walk over
// several roots would be.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tbb/parallel_for.h>

#include "default_ignores/default_ignores.hpp"
#include "scanner/parallel.hpp"
#include "scanner/scan.hpp"
#include "scanner/walker.hpp"

namespace {

using namespace tarvelline::scanner;
using Clock = std::chrono::steady_clock;

struct Totals {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
};

template <class PerRoot>
Totals over_roots(const std::vector<std::string>& roots, PerRoot per_root) {
    std::vector<Totals> each(roots.size());
    tbb::parallel_for(std::size_t{0}, roots.size(), [&](std::size_t i) { each[i] = per_root(roots[i]); });
    Totals t;
    for (const Totals& e : each) t.files += e.files, t.bytes += e.bytes;
    return t;
}

Totals raw_walk(const std::string& root) {
    const WalkResult r = walk_files(root, WalkOptions{});
    Totals t{r.files.size(), 0};
    for (const WalkedFile& f : r.files) t.bytes += f.size;
    return t;
}

Totals metadata_scan(const std::string& root) {
    auto r = scan_repository(root, road_scan_options(false, true));
    if (!r) return {};
    Totals t{r.value().files.size(), 0};
    for (const tarvelline::model::RepoFile& f : r.value().files) t.bytes += f.size_bytes;
    return t;
}

Totals full_scan(const std::string& root) {
    auto r = scan_summary(root, false, true, {});
    if (!r) return {};
    return Totals{r.value().total_files, 0};
}

template <class Fn>
double best_ms(int repeats, Fn fn, Totals& out) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        out = fn();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "walk") != 0 && std::strcmp(argv[1], "report") != 0)) {
        std::fprintf(stderr, "usage: %s walk|report ROOT...\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> roots(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "walk") == 0) {
        const Totals t = over_roots(roots, metadata_scan);
        std::printf("%zu\n", t.files);
        return 0;
    }

    Totals walked, scanned, counted, warm;
    // First the full scan with an empty token-count cache (the honest figure),
    // then the walk figures, then the full scan again with the cache warm.
    const double cold_ms = best_ms(1, [&] { return over_roots(roots, full_scan); }, counted);
    const double walk_ms = best_ms(7, [&] { return over_roots(roots, raw_walk); }, walked);
    const double scan_ms = best_ms(7, [&] { return over_roots(roots, metadata_scan); }, scanned);
    const double warm_ms = best_ms(3, [&] { return over_roots(roots, full_scan); }, warm);
    // What the full scan reads: the metadata scan's files after the default ignores.
    const Totals read = over_roots(roots, [](const std::string& root) {
        auto r = scan_repository(root, road_scan_options(false, true));
        if (!r) return Totals{};
        tarvelline::default_ignores::apply_default_ignores(r.value());
        Totals t{r.value().files.size(), 0};
        for (const tarvelline::model::RepoFile& f : r.value().files) t.bytes += f.size_bytes;
        return t;
    });
    std::printf("walk_files        %9.2f ms  %7zu files  %9.1f MB listed\n", walk_ms, walked.files,
                static_cast<double>(walked.bytes) / 1e6);
    std::printf("scan_repository   %9.2f ms  %7zu files\n", scan_ms, scanned.files);
    const auto rate = [&](const char* label, double ms) {
        std::printf("%-17s %9.2f ms  %7zu files  %9.0f files/s  %7.1f MB/s\n", label, ms, counted.files,
                    static_cast<double>(counted.files) / (ms / 1000.0),
                    static_cast<double>(read.bytes) / 1e6 / (ms / 1000.0));
    };
    rate("scan (cold cache)", cold_ms);
    rate("scan (warm cache)", warm_ms);
    return 0;
}
