// The cache of loaded indexes behind every query: a kept copy answers only
// while both files show the stamp of the decoded ones; anything else is read
// again with the errors of a load from disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "index/queries.hpp"
#include "index/query_inputs.hpp"
#include "index/storage.hpp"
#include "index/symbols_named.hpp"
#include "index_test_support.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::TempDir;

namespace {

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_in_place(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Waits until a file written now may be kept (query_inputs.hpp).
void wait_until_settled(const std::string& path) {
    const struct stat st = stat_of(path);
    const bool whole_seconds = st.st_ctim.tv_nsec == 0;
    const auto margin = std::chrono::nanoseconds(whole_seconds ? kSettledAfterWholeSecondsNs : kSettledAfterNs);
    const auto since_epoch = std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec);
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
    while (std::chrono::system_clock::now() <= changed + margin + std::chrono::milliseconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A state directory holding the sample index and graph, settled.
struct StoredState {
    TempDir dir;
    std::string state = dir.str() + "/.tarvelline";
    SymbolIndex index = tarvelline::test_support::sample_index();
    DepGraph graph = tarvelline::test_support::sample_graph();

    StoredState() {
        EXPECT_TRUE(save_symbol_index(state, index));
        EXPECT_TRUE(save_dep_graph(state, graph));
        settle();
    }
    std::string index_path() const { return state + "/index.bin"; }
    std::string graph_path() const { return state + "/graph.bin"; }
    void settle() const {
        wait_until_settled(index_path());
        wait_until_settled(graph_path());
    }
    LoadedIndex load(std::optional<DepGraphParts> parts = DepGraphParts{}) const {
        QueryLoad load = load_query_inputs(state, parts);
        EXPECT_TRUE(load.inputs) << load.error->error.message();
        return load.inputs ? *load.inputs : LoadedIndex{};
    }
};

std::vector<std::string> caller_names(const LoadedIndex& loaded, std::string_view name) {
    std::vector<std::string> out;
    for (const SymbolResult& r : query_callers(loaded.index(), loaded.graph->called_by(), name)) out.push_back(r.name);
    return out;
}

TEST(LoadedIndexCache, UnchangedFilesAnswerFromOneSharedCopy) {
    const StoredState s;
    const LoadedIndex first = s.load();
    const LoadedIndex again = s.load();
    EXPECT_EQ(again.symbols.get(), first.symbols.get());
    EXPECT_EQ(again.graph.get(), first.graph.get());
    // The kept copy holds what a load from disk holds.
    EXPECT_EQ(first.index().files, s.index.files);
    EXPECT_EQ(first.index().file_ids_by_path, s.index.file_ids_by_path);
    EXPECT_EQ(first.graph->graph(), s.graph);
    EXPECT_EQ(caller_names(again, "run"), (std::vector<std::string>{"run"}));

    // The kept index gains its name table on the worker pool.
    for (int i = 0; i < 1000 && !first.name_table(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(first.name_table(), nullptr);
    for (const char* name : {"run", "Thing", "missing"}) {
        EXPECT_EQ(first.name_table()->named(first.index(), name), symbols_named(first.index(), name));
    }

    // A query without the graph shares the kept index, and one with it the
    // graph kept beside it.
    EXPECT_EQ(s.load(std::nullopt).symbols.get(), first.symbols.get());
    EXPECT_EQ(s.load(std::nullopt).graph, nullptr);
}

TEST(LoadedIndexCache, AnIndexLoadedAloneGainsItsGraphLater) {
    const StoredState s;
    const LoadedIndex alone = s.load(std::nullopt);
    const LoadedIndex with_graph = s.load();
    EXPECT_EQ(with_graph.symbols.get(), alone.symbols.get());
    ASSERT_NE(with_graph.graph, nullptr);
    EXPECT_EQ(s.load().graph.get(), with_graph.graph.get());
}

// A kept graph holds the parts asked for so far: a query needing another is
// read again with both, and the wider graph serves both queries after that.
TEST(LoadedIndexCache, AKeptGraphWidensToThePartsAskedFor) {
    const StoredState s;
    const LoadedIndex callers = s.load(kCalledByPart);
    EXPECT_EQ(callers.graph->graph().symbol_called_by, s.graph.symbol_called_by);
    EXPECT_TRUE(callers.graph->graph().symbol_calls.empty());
    EXPECT_EQ(s.load(kCalledByPart).graph.get(), callers.graph.get());

    const LoadedIndex callees = s.load(kCallsPart);
    EXPECT_NE(callees.graph.get(), callers.graph.get());
    EXPECT_EQ(callees.symbols.get(), callers.symbols.get());
    EXPECT_EQ(callees.graph->graph().symbol_calls, s.graph.symbol_calls);
    EXPECT_EQ(callees.graph->graph().symbol_called_by, s.graph.symbol_called_by);
    EXPECT_TRUE(callees.graph->graph().symbol_referenced_by.empty());
    EXPECT_EQ(s.load(kCalledByPart).graph.get(), callees.graph.get());
    EXPECT_EQ(s.load(kCallsPart).graph.get(), callees.graph.get());

    const LoadedIndex everything = s.load(DepGraphParts{});
    EXPECT_EQ(everything.graph->graph(), s.graph);
    EXPECT_EQ(s.load(kReferencingParts).graph.get(), everything.graph.get());
}

// Each way a file can change under a kept copy: the next load reads it again.
TEST(LoadedIndexCache, AChangedFileIsReadAgain) {
    struct Case {
        const char* what;
        bool index_file;   // else graph.bin
        bool in_place;     // written over through the same inode, else published anew
        bool same_size;
        bool old_mtime = false;  // its modification time set back to the earlier one's
    };
    const Case cases[] = {
        {"index published anew, same size", true, false, true},
        {"graph published anew, same size", false, false, true},
        {"index written in place, same size", true, true, true},
        {"graph written in place, same size", false, true, true},
        {"index published anew, other size", true, false, false},
        {"index written in place, same size and modification time", true, true, true, true},
        {"graph published anew, same size and modification time", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredState s;
        const LoadedIndex kept = s.load();
        const std::string path = c.index_file ? s.index_path() : s.graph_path();
        const struct stat before = stat_of(path);

        SymbolIndex index = s.index;
        DepGraph graph = s.graph;
        std::string expected_callers = "run";
        if (c.index_file) {
            index.symbols[1].name = c.same_size ? "ran" : "running";  // the caller of the macro
            expected_callers = index.symbols[1].name;
        } else {
            graph.symbol_called_by = {{2, 0}, {2, 1}};  // same encoded size
            graph.symbol_calls = {{0, 2}, {1, 2}};
            expected_callers = "Thing";
        }
        const TempDir scratch;
        const std::string scratch_state = scratch.str() + "/.tarvelline";
        ASSERT_TRUE(c.index_file ? save_symbol_index(scratch_state, index) : save_dep_graph(scratch_state, graph));
        const std::string bytes = read_bytes(scratch_state + (c.index_file ? "/index.bin" : "/graph.bin"));
        if (c.in_place) {
            write_in_place(path, bytes);
        } else {
            ASSERT_TRUE(c.index_file ? save_symbol_index(s.state, index) : save_dep_graph(s.state, graph));
        }
        if (c.old_mtime) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        const struct stat after = stat_of(path);
        EXPECT_EQ(after.st_size == before.st_size, c.same_size);
        EXPECT_EQ(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec,
                  c.old_mtime);
        EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);

        const LoadedIndex reread = s.load();
        EXPECT_NE(c.index_file ? static_cast<const void*>(reread.symbols.get()) : reread.graph.get(),
                  c.index_file ? static_cast<const void*>(kept.symbols.get()) : kept.graph.get());
        EXPECT_EQ(caller_names(reread, "run").at(0), expected_callers);
    }
}

// A file damaged or removed after its copy was kept fails exactly as a load
// from disk fails.
TEST(LoadedIndexCache, ADamagedFileGivesTheErrorOfALoadFromDisk) {
    struct Case {
        const char* what;
        bool index_file;
        std::function<void(const std::string& path)> damage;
    };
    const auto truncated = [](const std::string& path) { write_in_place(path, read_bytes(path).substr(0, 40)); };
    const auto removed = [](const std::string& path) { std::filesystem::remove(path); };
    const auto replaced_by_garbage = [](const std::string& path) {
        std::ofstream(path + ".new", std::ios::binary) << std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9);
        std::filesystem::rename(path + ".new", path);
    };
    const auto replaced_by_directory = [](const std::string& path) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
    };
    const Case cases[] = {
        {"index cut short in place", true, truncated},
        {"graph cut short in place", false, truncated},
        {"index removed", true, removed},
        {"graph removed", false, removed},
        {"index replaced by garbage", true, replaced_by_garbage},
        {"graph replaced by garbage", false, replaced_by_garbage},
        {"index replaced by a directory", true, replaced_by_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredState s;
        s.load();
        c.damage(c.index_file ? s.index_path() : s.graph_path());
        const auto from_disk = c.index_file ? load_symbol_index(s.state).error() : load_dep_graph(s.state).error();
        const QueryLoad load = load_query_inputs(s.state, kCalledByPart);
        ASSERT_TRUE(load.error.has_value());
        EXPECT_EQ(load.error->file, c.index_file ? QueryLoadError::File::Index : QueryLoadError::File::Graph);
        EXPECT_EQ(load.error->error, from_disk);
        if (!c.index_file) {
            EXPECT_TRUE(load_query_inputs(s.state, std::nullopt).inputs);
        }
    }
}

TEST(LoadedIndexCache, AFreshlyWrittenFileIsNotKept) {
    TempDir dir;
    const std::string state = dir.str() + "/.tarvelline";
    ASSERT_TRUE(save_symbol_index(state, tarvelline::test_support::sample_index()));
    // Written within the last moment: a write in place within the same tick of
    // the file clock could leave its stamp as it is, so each load reads it.
    const QueryLoad first = load_query_inputs(state, std::nullopt);
    const QueryLoad second = load_query_inputs(state, std::nullopt);
    ASSERT_TRUE(first.inputs && second.inputs);
    EXPECT_NE(first.inputs->symbols.get(), second.inputs->symbols.get());
}

TEST(LoadedIndexCache, KeepsTheMostRecentlyUsedFew) {
    std::vector<std::unique_ptr<StoredState>> states;
    for (std::size_t i = 0; i < kCachedIndexLimit + 1; ++i) states.push_back(std::make_unique<StoredState>());
    std::vector<LoadedIndex> first;
    for (const auto& s : states) first.push_back(s->load());
    EXPECT_EQ(cached_index_count(), kCachedIndexLimit);

    // The first was dropped; the others are kept. (Every earlier copy is still
    // held here, so a new one cannot take its address.)
    EXPECT_NE(states[0]->load().symbols.get(), first[0].symbols.get());
    for (std::size_t i = 2; i < states.size(); ++i) EXPECT_EQ(states[i]->load().symbols.get(), first[i].symbols.get());
    // Loading the first again made it the most recent and dropped the least
    // recently used, the second.
    EXPECT_NE(states[1]->load().symbols.get(), first[1].symbols.get());
    EXPECT_EQ(cached_index_count(), kCachedIndexLimit);

    // A state directory rebuilt keeps one entry, not one per build.
    const std::size_t before = cached_index_count();
    StoredState& last = *states.back();
    ASSERT_TRUE(save_symbol_index(last.state, last.index));
    last.settle();
    last.load();
    last.load();
    EXPECT_EQ(cached_index_count(), before);
}

TEST(LoadedIndexCache, ThreadsShareOneCopy) {
    const StoredState s;
    const std::vector<std::string> expected = caller_names(s.load(), "run");
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const QueryLoad load = load_query_inputs(s.state, kReferencingParts);
                if (!load.inputs || caller_names(*load.inputs, "run") != expected) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

// Once its path holds other files or none, a kept copy is let go by the
// next load there (not only when another copy takes its place), and with it
// the files it held open.
TEST(LoadedIndexCache, AnEntryGoesOnceItsFilesAreRebuiltOrRemoved) {
    struct Case {
        const char* what;
        std::function<void(const StoredState&)> change;
        bool loads;
    };
    const Case cases[] = {
        {"index published anew (too fresh to keep)",
         [](const StoredState& s) { ASSERT_TRUE(save_symbol_index(s.state, s.index)); }, true},
        {"state directory removed", [](const StoredState& s) { std::filesystem::remove_all(s.state); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredState s;
        std::weak_ptr<const LoadedSymbolIndex> kept = s.load().symbols;
        ASSERT_EQ(s.load().symbols, kept.lock());
        c.change(s);
        EXPECT_EQ(load_query_inputs(s.state, kCalledByPart).inputs.has_value(), c.loads);
        // Let go on the worker pool.
        for (int i = 0; i < 1000 && !kept.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(kept.expired());
    }
}

// A process forked while other threads use the cache can query in the child:
// the child does not inherit a cache lock that no thread of its own holds.
TEST(LoadedIndexCache, AForkedChildQueriesWhileTheParentsThreadsDo) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's own allocator does not hold its locks across
    // fork() in this toolchain: a child forked while a querying thread
    // allocates can wait for ever on that allocator's lock, at its first free.
    GTEST_SKIP() << "the sanitizer's allocator is not fork-safe";
#endif
    const StoredState s;
    const std::vector<std::string> expected = caller_names(s.load(), "run");
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) load_query_inputs(s.state, kCalledByPart);
        });
    }
    int hung = 0;
    int wrong = 0;
    for (int i = 0; i < 300 && hung == 0; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const QueryLoad load = load_query_inputs(s.state, kCalledByPart);
            ::_exit(load.inputs && caller_names(*load.inputs, "run") == expected ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 2000 && done == 0; ++waited) {
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (done == 0) {
            ++hung;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++wrong;
        }
    }
    stop = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
