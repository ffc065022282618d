#pragma once
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelline::parser::details {

// The most receivers kept for one callee name.
inline constexpr std::size_t kKeptReceivers = 8;

// One callee name and how it is called (model::CalledName, as views).
struct CallEntry {
    std::string_view name;
    bool bare = false;
    bool on_receiver = false;
    bool on_other_receiver = false;  // on a receiver that `receivers` does not hold
    bool builtin = false;
    std::vector<std::string_view> receivers;  // plain names it is called on, each once, at most kKeptReceivers
};

// Callee names in first-seen order, each once with every way it is called.
// The names are views: what they view must outlive the list (the source, or
// names the context keeps). Cleared lists keep their memory, so one list
// serves walk after walk.
class CallNames {
public:
    // One call of `name`: on a receiver or bare; `receiver` is the receiver's
    // plain name when it is worth keeping, else empty (and the call counts as
    // one on another receiver).
    void add(std::string_view name, bool on_receiver, std::string_view receiver, bool builtin);
    // Every call `entry` stands for.
    void add(const CallEntry& entry);
    void clear();
    bool empty() const { return entries_.empty(); }
    const std::vector<CallEntry>& entries() const { return entries_; }

private:
    CallEntry& entry_for(std::string_view name, bool builtin);

    // Short lists are searched directly; longer ones get a hash index.
    static constexpr std::size_t kDirectSearchLimit = 16;
    std::vector<CallEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace tarvelline::parser::details
