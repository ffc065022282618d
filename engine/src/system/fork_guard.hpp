#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

// A forked child has only the thread that forked. Whatever another thread was
// doing at that moment stays half done in the child for ever: a value it was
// building on first use (a function-local static's guard would make the child
// wait for it without end), a lock it held. Work that builds process-wide
// state therefore runs inside a ForkGuard: a fork waits until no thread is
// inside one, and a ForkGuard begun while a fork waits begins after it.
namespace tarvelline::system {

// A section that forks wait out. Sections nest on one thread (only the
// outermost counts). The work inside must not wait for another thread's
// section, which a fork waiting for this one could be holding back.
class ForkGuard {
public:
    ForkGuard();
    ~ForkGuard();
    ForkGuard(const ForkGuard&) = delete;
    ForkGuard& operator=(const ForkGuard&) = delete;
};

// What a process-wide object built on first use must do around a fork: lock
// what its threads lock (the fork then waits for them), and afterwards let go
// in the parent and make the state whole again in the child. Call only from
// inside a ForkGuard (the ProcessValue build that makes the object): the hooks
// of a fork run while no section runs, before (prepare, in the order added)
// and after (parent or child, in reverse order) the fork.
struct ForkHooks {
    void (*prepare)();
    void (*parent)();
    void (*child)();
};
void add_fork_hooks(const ForkHooks& hooks);

namespace detail {
inline constinit std::atomic<std::uint64_t> fork_generation{0};  // raised in each forked child
}

// Counts the forks this process descends from; 0 in a process that was not
// forked since it loaded the library.
inline std::uint64_t fork_generation() { return detail::fork_generation.load(std::memory_order_relaxed); }

// What a forked child does with a process value built before the fork: keep
// it, or build its own on first use. A value whose use locks inside it (a
// regular expression's cache of states, which a parent thread may have been
// using at the fork) is rebuilt; the parent's copy is left to the parent.
enum class InChild : bool { Kept, Rebuilt };

// A value built on first use and kept for the life of the process (never
// destroyed: worker threads may outlive exit), as a function-local static
// would be, but built inside a ForkGuard. Declare it as a function-local
// static: it is constant-initialized and has nothing to destroy, so it needs
// no guard of its own.
template <class T, InChild kInChild = InChild::Kept>
class ProcessValue {
public:
    constexpr ProcessValue() = default;

    // The value, built by `build()` (a T) on the first call; concurrent first
    // callers wait for that one build. `build` may use other process values.
    template <class Build>
    T& get(Build&& build) {
        if (T* ready = current()) return *ready;
        const ForkGuard guard;
        const std::lock_guard lock(mutex_);
        if (T* ready = current()) return *ready;
        T* built = new T(build());
        built_in_.store(fork_generation(), std::memory_order_relaxed);
        value_.store(built, std::memory_order_release);
        return *built;
    }

private:
    T* current() const {
        T* ready = value_.load(std::memory_order_acquire);
        if constexpr (kInChild == InChild::Rebuilt) {
            if (ready && built_in_.load(std::memory_order_relaxed) != fork_generation()) return nullptr;
        }
        return ready;
    }

    std::mutex mutex_;
    std::atomic<T*> value_{nullptr};
    std::atomic<std::uint64_t> built_in_{0};  // the fork generation it was built in
};

static_assert(std::is_trivially_destructible_v<ProcessValue<int>>);
static_assert(std::is_trivially_destructible_v<ProcessValue<int, InChild::Rebuilt>>);

}  // namespace tarvelline::system
