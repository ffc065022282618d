// Driver for bench/index_incremental.sh: build_index(force=True) of a tree,
// then build_index(incremental=True) after appending a line to one of its
// files, each `rounds` times in turn, as build_index(path) runs them (state
// saved), with where the time goes. Prints the best round of each. The line
// appended is `line` with each "{n}" made the round's number (default
// "# edited {n}"); one that adds a call changes the graph as well.
//   index_incremental <root> <file below root> [rounds] [line]
#include <tbb/info.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "index/builder/build_and_save.hpp"

using namespace tarvelline::index;

namespace {

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timed {
    double seconds = 1e9;
    double cpu = 1e9;  // least processor time of any round
    IndexBuildPhases phases;
    std::uint64_t files_updated = 0;
};

void run(const IndexBuildRequest& request, Timed& best) {
    IndexBuildPhases phases;
    const double cpu_start = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = build_and_save_index(request, &phases);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.cpu = std::min(best.cpu, process_cpu_seconds() - cpu_start);
    if (const auto* failure = std::get_if<IndexBuildFailure>(&outcome)) {
        std::fprintf(stderr, "%s\n", failure_message(*failure).c_str());
        std::exit(1);
    }
    if (seconds < best.seconds) {
        best.seconds = seconds;
        best.phases = phases;
        best.files_updated = std::get<IndexBuildOutcome>(outcome).files_updated.value_or(0);
    }
}

void print(const char* label, const Timed& t) {
    const IndexBuildPhases& p = t.phases;
    std::printf("  %-22s %7.3fs wall %7.3fs CPU  load=%.3f walk=%.3f parse=%.3f number=%.3f graph=%.3f "
                "(references=%.3f) rank=%.3f save=%.3f\n",
                label, t.seconds, t.cpu, p.load, p.walk, p.parse, p.number, p.graph, p.references, p.rank, p.save);
}

// `line` with each "{n}" made `round`.
std::string numbered(std::string line, int round) {
    const std::string number = std::to_string(round);
    for (std::size_t at = line.find("{n}"); at != std::string::npos; at = line.find("{n}", at + number.size())) {
        line.replace(at, 3, number);
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <root> <file below root> [rounds] [line]\n", argv[0]);
        return 2;
    }
    const std::string root = std::filesystem::canonical(argv[1]).string();
    const std::string changed = root + "/" + argv[2];
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string line = argc > 4 ? argv[4] : "# edited {n}";
    IndexBuildRequest full;
    full.path = root;
    full.force = true;
    IndexBuildRequest incremental;
    incremental.path = root;
    incremental.incremental = true;
    Timed forced, changed_one;
    for (int i = 0; i < rounds; ++i) {
        run(full, forced);
        std::ofstream(changed, std::ios::app) << numbered(line, i) << "\n";
        run(incremental, changed_one);
    }
    std::printf("threads=%d, best of %d rounds each, in turn (files_updated=%llu)\n",
                tbb::info::default_concurrency(), rounds, static_cast<unsigned long long>(changed_one.files_updated));
    print("force=True", forced);
    print("incremental, 1 changed", changed_one);
    std::printf("  ratio incremental / force: %.3f wall, %.3f CPU\n", changed_one.seconds / forced.seconds,
                changed_one.cpu / forced.cpu);
    return 0;
}
