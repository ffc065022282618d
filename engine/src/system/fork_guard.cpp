#include "system/fork_guard.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <new>
#include <vector>

namespace tarvelline::system {
namespace {

std::mutex g_mutex;
std::condition_variable* const g_changed = new std::condition_variable();  // never destroyed: threads may outlive exit
std::size_t g_inside = 0;  // threads inside a section
bool g_forking = false;    // a fork waits for the sections to end
thread_local std::size_t t_depth = 0;
// Added inside sections only, so never while a fork runs them.
std::vector<ForkHooks>* const g_hooks = new std::vector<ForkHooks>();  // never destroyed: threads may outlive exit

// Leaves g_mutex locked across the fork. A thread forking from inside a
// section of its own waits for the others only.
void before_fork() {
    std::unique_lock lock(g_mutex);
    g_forking = true;
    const std::size_t own = t_depth > 0 ? 1 : 0;
    g_changed->wait(lock, [own] { return g_inside == own; });
    lock.release();
    for (const ForkHooks& hooks : *g_hooks) hooks.prepare();
}

void after_fork_in_parent() {
    for (auto it = g_hooks->rbegin(); it != g_hooks->rend(); ++it) it->parent();
    g_forking = false;
    g_mutex.unlock();
    g_changed->notify_all();
}

// The threads that waited on the condition are not in the child: it starts
// afresh. A plain mutex is unlocked by the thread that locked it, which the
// child's one thread is.
void after_fork_in_child() {
    detail::fork_generation.fetch_add(1, std::memory_order_relaxed);
    for (auto it = g_hooks->rbegin(); it != g_hooks->rend(); ++it) it->child();
    g_forking = false;
    g_inside = t_depth > 0 ? 1 : 0;
    new (g_changed) std::condition_variable();
    g_mutex.unlock();
}

[[maybe_unused]] const bool g_registered = [] {
    ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    return true;
}();

}  // namespace

void add_fork_hooks(const ForkHooks& hooks) {
    const std::lock_guard lock(g_mutex);
    g_hooks->push_back(hooks);
}

ForkGuard::ForkGuard() {
    if (t_depth++ > 0) return;
    std::unique_lock lock(g_mutex);
    g_changed->wait(lock, [] { return !g_forking; });
    ++g_inside;
}

ForkGuard::~ForkGuard() {
    if (--t_depth > 0) return;
    {
        const std::lock_guard lock(g_mutex);
        --g_inside;
    }
    g_changed->notify_all();
}

}  // namespace tarvelline::system
