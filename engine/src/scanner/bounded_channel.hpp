#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvelline::scanner {

// A bounded many-to-many queue between threads. It knows how many sender and
// receiver ends are alive: receivers see the end once every sender is gone and
// the queue is empty, and a send fails once every receiver is gone, so no
// thread can block forever on a partner that has left.
template <class T>
class BoundedChannel {
public:
    BoundedChannel(std::size_t capacity, std::size_t senders, std::size_t receivers)
        : capacity_(capacity == 0 ? 1 : capacity), senders_(senders), receivers_(receivers) {}

    // Blocks while the queue is full; false (the value dropped) when no receiver is left.
    bool send(T value) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [&] { return queue_.size() < capacity_ || receivers_ == 0; });
        if (receivers_ == 0) return false;
        queue_.push_back(std::move(value));
        not_empty_.notify_one();
        return true;
    }

    // Blocks while the queue is empty; nothing once it is empty and no sender is left.
    std::optional<T> receive() {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [&] { return !queue_.empty() || senders_ == 0; });
        if (queue_.empty()) return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        not_full_.notify_one();
        return value;
    }

    void drop_sender() {
        std::lock_guard lock(mutex_);
        if (senders_ > 0 && --senders_ == 0) not_empty_.notify_all();
    }

    void drop_receiver() {
        std::lock_guard lock(mutex_);
        if (receivers_ > 0 && --receivers_ == 0) {
            queue_.clear();
            not_full_.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable not_full_;
    std::condition_variable not_empty_;
    std::deque<T> queue_;
    const std::size_t capacity_;
    std::size_t senders_;
    std::size_t receivers_;
};

// One live end of a channel; dropping it (also by an exception unwinding the
// thread that owns it) tells the channel.
template <class T, bool IsSender>
class ChannelEnd {
public:
    ChannelEnd() = default;
    explicit ChannelEnd(BoundedChannel<T>& channel) : channel_(&channel) {}
    ChannelEnd(ChannelEnd&& other) noexcept : channel_(std::exchange(other.channel_, nullptr)) {}
    ChannelEnd& operator=(ChannelEnd&& other) noexcept {
        if (this != &other) {
            release();
            channel_ = std::exchange(other.channel_, nullptr);
        }
        return *this;
    }
    ChannelEnd(const ChannelEnd&) = delete;
    ChannelEnd& operator=(const ChannelEnd&) = delete;
    ~ChannelEnd() { release(); }

    BoundedChannel<T>& channel() const { return *channel_; }

    void release() {
        if (!channel_) return;
        if constexpr (IsSender) channel_->drop_sender();
        else channel_->drop_receiver();
        channel_ = nullptr;
    }

private:
    BoundedChannel<T>* channel_ = nullptr;
};

template <class T>
using Sender = ChannelEnd<T, true>;
template <class T>
using Receiver = ChannelEnd<T, false>;

}  // namespace tarvelline::scanner
