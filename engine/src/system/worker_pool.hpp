#pragma once
#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_for_each.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_sort.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

// The worker pool, entered only through here. The pool cannot serve a process
// forked after it started there: the child has none of its worker threads,
// and the scheduler's state and the locks of its allocator stay as the
// parent's threads left them at the fork, so the child could spin for ever on
// a task pool or a lock that no thread of its own will let go. Such a child
// therefore runs the pool's work on the calling thread, in order (results
// never depend on the number of threads); a process forked before the pool
// started in its parent keeps the pool.
namespace tarvelline::system {

namespace detail {
// Whether this process may use the pool; the first call marks the pool as
// started (within a ForkGuard, so that a child forked meanwhile knows it).
bool enter_pool();
}  // namespace detail

// The pool's thread count; 1 where the work runs on the calling thread.
int pool_concurrency();

// f(i) for each i in [first, last).
template <class Index, class Function>
void parallel_for(Index first, Index last, const Function& f) {
    if (detail::enter_pool()) {
        tbb::parallel_for(first, last, f);
    } else {
        for (Index i = first; i < last; ++i) f(i);
    }
}

// body(part) over parts that cover `range`; the whole range in one part off the pool.
template <class Range, class Body>
void parallel_for(const Range& range, const Body& body) {
    if (detail::enter_pool()) {
        tbb::parallel_for(range, body);
    } else {
        body(range);
    }
}

template <class Range, class Body>
void parallel_for(const Range& range, const Body& body, const tbb::simple_partitioner& partitioner) {
    if (detail::enter_pool()) {
        tbb::parallel_for(range, body, partitioner);
    } else {
        body(range);
    }
}

// The functions side by side; off the pool one after the other, in order.
template <class... Functions>
void parallel_invoke(Functions&&... functions) {
    if (detail::enter_pool()) {
        tbb::parallel_invoke(std::forward<Functions>(functions)...);
    } else {
        (functions(), ...);
    }
}

// Sorts with `less`, which must order all elements strictly (the sort is not stable).
template <class Iterator, class Less>
void parallel_sort(Iterator first, Iterator last, const Less& less) {
    if (detail::enter_pool()) {
        tbb::parallel_sort(first, last, less);
    } else {
        std::sort(first, last, less);
    }
}

// What a parallel_for_each body adds more work through.
template <class Item>
class Feeder {
public:
    void add(const Item& item) {
        if (pool_) {
            pool_->add(item);
        } else {
            queue_->push_back(item);
        }
    }

private:
    explicit Feeder(tbb::feeder<Item>* pool, std::vector<Item>* queue) : pool_(pool), queue_(queue) {}
    tbb::feeder<Item>* pool_;
    std::vector<Item>* queue_;

    template <class Iterator, class Body>
    friend void parallel_for_each(Iterator first, Iterator last, const Body& body);
};

// body(item, feeder) for each item of [first, last) and each item added to
// the feeder, in no fixed order.
template <class Iterator, class Body>
void parallel_for_each(Iterator first, Iterator last, const Body& body) {
    using Item = typename std::iterator_traits<Iterator>::value_type;
    if (detail::enter_pool()) {
        tbb::parallel_for_each(first, last, [&body](const Item& item, tbb::feeder<Item>& pool) {
            Feeder<Item> feeder(&pool, nullptr);
            body(item, feeder);
        });
        return;
    }
    std::vector<Item> queue(first, last);
    std::reverse(queue.begin(), queue.end());
    Feeder<Item> feeder(nullptr, &queue);
    while (!queue.empty()) {
        Item item = std::move(queue.back());
        queue.pop_back();
        body(item, feeder);
    }
}

// f(), with the calling thread taking up no other pool work while it waits inside.
template <class Function>
void isolate(const Function& f) {
    if (detail::enter_pool()) {
        tbb::this_task_arena::isolate(f);
    } else {
        f();
    }
}

// f() on the pool, nobody waiting for it; at once off the pool.
template <class Function>
void enqueue(Function&& f) {
    if (detail::enter_pool()) {
        tbb::this_task_arena::enqueue(std::forward<Function>(f));
    } else {
        f();
    }
}

// Functions run on the pool and joined by wait(), which passes on the first
// fault. Off the pool each runs at once (none after a fault), its fault kept for wait().
class TaskGroup {
public:
    TaskGroup() {
        if (detail::enter_pool()) pool_.emplace();
    }

    template <class Function>
    void run(Function&& f) {
        if (pool_) {
            pool_->run(std::forward<Function>(f));
            return;
        }
        if (fault_) return;
        try {
            f();
        } catch (...) {
            fault_ = std::current_exception();
        }
    }

    void wait() {
        if (pool_) {
            pool_->wait();
        } else if (fault_) {
            std::rethrow_exception(std::exchange(fault_, nullptr));
        }
    }

private:
    std::optional<tbb::task_group> pool_;
    std::exception_ptr fault_;
};

// A T per pool thread, made on its first local() there; one T off the pool.
template <class T>
class PerThread {
public:
    PerThread() {
        if (detail::enter_pool()) pool_.emplace();
    }

    T& local() {
        if (pool_) return pool_->local();
        if (!one_) one_.emplace();
        return *one_;
    }

private:
    std::optional<tbb::enumerable_thread_specific<T>> pool_;
    std::optional<T> one_;
};

}  // namespace tarvelline::system
