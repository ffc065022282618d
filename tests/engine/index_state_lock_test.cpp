#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "index/storage.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::TempDir;

namespace {

StateLock take(const std::string& state, bool exclusive) {
    if (!exclusive) return lock_state_for_reading(state);
    auto lock = lock_state_for_publishing(state);
    return lock ? std::move(lock).value() : StateLock();
}

// Whether another open file description could take `operation` on `path` now.
bool free_for(const std::string& path, int operation) {
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(other, 0) << path;
    const bool free = ::flock(other, operation | LOCK_NB) == 0;
    ::close(other);
    return free;
}

}  // namespace

// A child forked while its parent held the state lock (another thread
// querying or publishing) must not keep a share of it: the parent's next
// build would wait for as long as the child lives.
TEST(StateLockAcrossFork, AForkedChildDoesNotHoldTheLockBack) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "publishing lock" : "reading lock");
        TempDir repo;
        const std::string state = state_dir_of(repo.str());
        ASSERT_TRUE(take(state, true).held());  // creates the lock file
        StateLock held = take(state, exclusive);
        ASSERT_TRUE(held.held());

        int to_child[2];
        int from_child[2];
        ASSERT_EQ(::pipe(to_child), 0);
        ASSERT_EQ(::pipe(from_child), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {  // says it is running, then lives until the parent closes its end of the pipe
            ::close(to_child[1]);
            ::close(from_child[0]);
            const char running = 'r';
            if (::write(from_child[1], &running, 1) != 1) ::_exit(1);
            char go;
            while (::read(to_child[0], &go, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        char running = 0;
        ASSERT_EQ(::read(from_child[0], &running, 1), 1);
        ::close(from_child[0]);
        held = StateLock();  // the parent lets go

        EXPECT_TRUE(free_for(state, LOCK_EX)) << std::strerror(errno);
        EXPECT_TRUE(free_for(state + "/" + std::string(kLockFileName), LOCK_EX)) << std::strerror(errno);

        ::close(to_child[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Moving a lock keeps it; replacing or destroying the last holder releases it.
TEST(StateLockAcrossFork, MovesKeepTheLockAndTheLastHolderReleasesIt) {
    TempDir repo;
    const std::string state = state_dir_of(repo.str());
    StateLock first = take(state, true);
    ASSERT_TRUE(first.held());
    StateLock moved(std::move(first));
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(free_for(state, LOCK_SH));  // still held, exclusively
    moved = StateLock();
    EXPECT_TRUE(free_for(state, LOCK_SH));
}

// The state directory itself is what is locked, so no entry a repository plants
// inside it turns the lock off; the lock file is locked too wherever it is a
// regular file, for the earlier releases that lock only that.
TEST(StateLockAcrossFork, TheStateDirectoryIsLockedWhateverIsPlantedInIt) {
    const std::string lock_file = std::string(kLockFileName);
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "a directory at the lock file's name" : "the lock file");
        TempDir repo;
        const std::string state = state_dir_of(repo.str());
        if (planted) std::filesystem::create_directories(state + "/" + lock_file + "/x");
        for (const bool exclusive : {true, false}) {
            StateLock held = take(state, exclusive);
            ASSERT_TRUE(held.held());
            EXPECT_FALSE(free_for(state, exclusive ? LOCK_SH : LOCK_EX));
            EXPECT_EQ(free_for(state, LOCK_SH), !exclusive);
            if (!planted) {
                EXPECT_FALSE(free_for(state + "/" + lock_file, exclusive ? LOCK_SH : LOCK_EX));
            }
        }
        EXPECT_EQ(std::filesystem::is_directory(state + "/" + lock_file), planted);
    }
}
