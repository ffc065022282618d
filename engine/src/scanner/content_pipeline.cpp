/*
 * Runs a two-stage threaded pipeline over file candidates. Reader threads each read a contiguous
 * share of candidates, and worker threads parse each text into a RepoFile with their own
 * SymbolParser. The calling thread collects the records. Two bounded channels join the stages, and
 * every thread owns channel ends that release when it exits, so a finished or failed stage
 * unblocks its partners. A shared FailureSlot keeps the first exception and raises a stop flag
 * that all threads check; the caller rethrows that exception after joining every thread. Records
 * arrive in completion order, not input order.
 */
#include "scanner/content_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "scanner/bounded_channel.hpp"

namespace tarvelline::scanner {
namespace {

// Rounds up, so ceil_div(10, 4) is 3.
constexpr std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

struct TextMessage {
    FileCandidate candidate;
    std::string text;
};

// The first failure of any thread, and the flag that tells the others to stop.
class FailureSlot {
public:
    void record(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!first_) first_ = std::move(error);
        // A relaxed store is enough because the flag only asks threads to stop early; the
        // exception itself is read under the mutex after all threads are joined.
        stop_.store(true, std::memory_order_relaxed);
    }
    bool stopping() const { return stop_.load(std::memory_order_relaxed); }
    void rethrow_if_any() {
        std::lock_guard lock(mutex_);
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr first_;
    std::atomic<bool> stop_{false};
};

void scan_reader(std::vector<FileCandidate> share, Sender<TextMessage> out, const ContentPipelineSteps& steps,
                 FailureSlot& failure) {
    try {
        for (FileCandidate& candidate : share) {
            if (failure.stopping()) return;
            std::optional<std::string> text = steps.read(candidate);
            // A candidate whose text cannot be read is skipped without an error.
            if (!text) continue;
            // A failed send means no worker is left; the candidate is dropped.
            if (!out.channel().send(TextMessage{std::move(candidate), std::move(*text)})) return;
        }
    } catch (...) {
        failure.record(std::current_exception());
    }
}

void scan_worker(Receiver<TextMessage> in, Sender<model::RepoFile> out, const ContentPipelineSteps& steps,
                 FailureSlot& failure) {
    try {
        parser::SymbolParser symbol_parser;
        // The flag is checked between messages, so a worker always finishes the file it already
        // holds.
        while (!failure.stopping()) {
            std::optional<TextMessage> message = in.channel().receive();
            // Nothing comes back once every reader has dropped its sender and the queue is
            // drained.
            if (!message) return;
            model::RepoFile record =
                steps.build(std::move(message->candidate), std::move(message->text), symbol_parser);
            if (!out.channel().send(std::move(record))) return;
        }
    } catch (...) {
        failure.record(std::current_exception());
    }
}

}  // namespace

ReaderPlan plan_readers(std::size_t n) {
    if (n == 0) return {};
    // With n=1 there is one reader, with n=2..26 there are two, with 27..51 three, and with 52 or
    // more four. For example, n=100 gives four shares of 25. The reader count is recomputed from
    // the share, so the last share is never empty.
    const std::size_t k = std::min<std::size_t>(ceil_div(n - 1, 25), 3) + 1;
    const std::size_t share = ceil_div(n, k);
    return {ceil_div(n, share), share};
}

std::vector<model::RepoFile> run_content_pipeline(std::vector<FileCandidate> candidates, std::size_t workers,
                                           const ContentPipelineSteps& steps) {
    const std::size_t n = candidates.size();
    if (n == 0) return {};
    // Forced to at least one worker; with zero, the text channel would have no receiver and every
    // send would fail.
    workers = std::max<std::size_t>(workers, 1);
    const ReaderPlan plan = plan_readers(n);

    // Readers are the senders and workers the receivers of texts, while records flow from the
    // workers to a single receiver, the collector.
    BoundedChannel<TextMessage> texts(kPipelineChannelCapacity, plan.readers, workers);
    BoundedChannel<model::RepoFile> records(kPipelineChannelCapacity, workers, 1);
    Receiver<model::RepoFile> collector(records);
    FailureSlot failure;
    std::vector<std::thread> threads;
    threads.reserve(plan.readers + workers);

    // Every thread gets its channel ends before it starts; if it cannot be
    // started, its ends are dropped with the unstarted callable, so no partner waits for it.
    auto spawn = [&](auto&& body) {
        // Once a spawn has failed, no further thread starts; the lambda is destroyed unstarted and
        // its ends release.
        if (failure.stopping()) return;  // ends are dropped with `body`
        try {
            threads.emplace_back(std::move(body));
        } catch (const std::system_error&) {
            failure.record(std::current_exception());
        }
    };
    for (std::size_t w = 0; w < workers; ++w) {
        // Each lambda owns its channel ends and moves them into scan_worker, so they release when
        // the worker returns or throws.
        spawn([in = Receiver<TextMessage>(texts), out = Sender<model::RepoFile>(records), &steps, &failure]() mutable {
            scan_worker(std::move(in), std::move(out), steps, failure);
        });
    }
    for (std::size_t r = 0; r < plan.readers; ++r) {
        const std::size_t begin = r * plan.share;
        const std::size_t end = std::min(n, begin + plan.share);
        // Moves this reader's slice out of candidates; for example, n=27 with share 9 gives [0,9),
        // [9,18) and [18,27).
        std::vector<FileCandidate> share(std::make_move_iterator(candidates.begin() + static_cast<std::ptrdiff_t>(begin)),
                                         std::make_move_iterator(candidates.begin() + static_cast<std::ptrdiff_t>(end)));
        spawn([share = std::move(share), out = Sender<TextMessage>(texts), &steps, &failure]() mutable {
            scan_reader(std::move(share), std::move(out), steps, failure);
        });
    }

    std::vector<model::RepoFile> result;
    // Runs until every worker has dropped its record sender and the queue is empty. After a
    // failure, records are still drained so that no worker blocks on a full channel, but they are
    // discarded.
    while (std::optional<model::RepoFile> record = records.receive()) {
        if (!failure.stopping()) result.push_back(std::move(*record));
    }
    // Every worker has let go of its sender; readers end once the workers are gone.
    collector.release();
    // Joining before the rethrow makes sure no thread still touches the channels or the failure
    // slot, which live in this frame.
    for (std::thread& t : threads) t.join();
    failure.rethrow_if_any();
    return result;
}

}  // namespace tarvelline::scanner
