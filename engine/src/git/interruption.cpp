/*
 * Polls a caller's stop check and tracks, per thread, which Interruption git runs answer to.
 * InterruptionScope saves and restores the thread-local pointer so that scopes nest.
 */
#include "git/interruption.hpp"

namespace tarvelline::git {
namespace {

thread_local Interruption* t_current = nullptr;

}  // namespace

Interruption::Interruption(std::function<bool()> check)
    : check_(std::move(check)),
      owner_(std::this_thread::get_id()),
      next_check_(std::chrono::steady_clock::now() + kInterruptPoll) {}

bool Interruption::requested() {
    if (raised()) return true;
    if (std::this_thread::get_id() != owner_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_check_) return false;
    const bool stop = check_();
    // The next deadline is taken after check_ returns, so a slow check is not asked again at once.
    next_check_ = std::chrono::steady_clock::now() + kInterruptPoll;
    if (stop) raised_.store(true, std::memory_order_release);
    return stop;
}

InterruptionScope::InterruptionScope(Interruption* interruption) : previous_(t_current) { t_current = interruption; }

InterruptionScope::~InterruptionScope() { t_current = previous_; }

Interruption* current_interruption() { return t_current; }

}  // namespace tarvelline::git
