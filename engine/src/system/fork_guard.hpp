#pragma once
#include <atomic>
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

// A value built on first use and kept for the life of the process (never
// destroyed: worker threads may outlive exit), as a function-local static
// would be, but built inside a ForkGuard. Declare it as a function-local
// static: it is constant-initialized and has nothing to destroy, so it needs
// no guard of its own.
template <class T>
class ProcessValue {
public:
    constexpr ProcessValue() = default;

    // The value, built by `build()` (a T) on the first call; concurrent first
    // callers wait for that one build. `build` may use other process values.
    template <class Build>
    T& get(Build&& build) {
        if (T* ready = value_.load(std::memory_order_acquire)) return *ready;
        const ForkGuard guard;
        const std::lock_guard lock(mutex_);
        if (T* ready = value_.load(std::memory_order_acquire)) return *ready;
        T* built = new T(build());
        value_.store(built, std::memory_order_release);
        return *built;
    }

private:
    std::mutex mutex_;
    std::atomic<T*> value_{nullptr};
};

static_assert(std::is_trivially_destructible_v<ProcessValue<int>>);

}  // namespace tarvelline::system
