// Where the time of the change analysis goes, for bench/diff_context.sh.
//   change_analysis impact <rounds> <repository> <file>...
//     loading index.bin alone, and the whole impact analysis of the files
//     (which loads index.bin and graph.bin itself)
//   change_analysis diff <rounds> <repository> <from> <to>
//     loading index.bin and graph.bin as the diff context does (from the kept
//     copy after the first round), git's changed files
//     (name-status, then numstat), git's hunks, and the whole diff context
// Prints the best time of each part over the rounds in milliseconds, the parts
// taking turns round by round.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "git/repo.hpp"
#include "index/diff_context.hpp"
#include "index/impact.hpp"
#include "index/query_inputs.hpp"
#include "index/storage.hpp"

namespace {

using tarvelline::index::state_dir_of;

// Best milliseconds of each part, the parts run in turn `rounds` times.
std::vector<double> best_of(int rounds, const std::vector<std::function<bool()>>& parts) {
    std::vector<double> best(parts.size(), 1e300);
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!parts[i]()) {
                std::fprintf(stderr, "change_analysis: part %zu failed\n", i);
                std::exit(1);
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            best[i] = std::min(best[i], took.count());
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (argc < 4 || (mode != "impact" && mode != "diff") || (mode == "diff" && argc != 6)) {
        std::fprintf(stderr, "usage: %s impact <rounds> <repository> <file>...\n"
                             "       %s diff <rounds> <repository> <from> <to>\n", argv[0], argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    const std::string repo = argv[3];
    const std::string state_dir = state_dir_of(repo);
    std::vector<double> times;
    if (mode == "impact") {
        const std::vector<std::string> files(argv + 4, argv + argc);
        times = best_of(rounds, {
            [&] { return tarvelline::index::load_symbol_index(state_dir).ok(); },
            [&] {
                return std::holds_alternative<tarvelline::index::ImpactReport>(
                    tarvelline::index::analyze_impact(state_dir, files, 2));
            },
        });
    } else {
        const auto git_repo = tarvelline::git::open_git_repo(repo);
        if (!git_repo) return 1;
        const std::string from = argv[4], to = argv[5];
        times = best_of(rounds, {
            [&] {
                // The load the diff context makes (answered from the kept copy after the first round).
                return tarvelline::index::load_query_inputs(state_dir, tarvelline::index::DepGraphParts{}).inputs
                    .has_value();
            },
            [&] { return git_repo.value().diff_files(from, to).ok(); },
            [&] {
                // Output that is not UTF-8 fails here; the diff context drops it and goes on.
                (void)git_repo.value().diff_hunks(from, to);
                return true;
            },
            [&] { return tarvelline::index::diff_context(repo, {from, to}).ok(); },
        });
    }
    for (const double t : times) std::printf("%.1f ", t);
    std::printf("\n");
    return 0;
}
