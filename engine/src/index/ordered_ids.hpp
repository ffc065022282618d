#pragma once
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace tarvelline::index {

// A set of ids that remembers the order of insertion, so that walks over it
// give the same result on every run. Ids below `capacity` are kept in a bitmap;
// others (possible only in a crafted index) in a hash set.
class OrderedIds {
public:
    explicit OrderedIds(std::size_t capacity) : member_(capacity, false) {}

    bool contains(std::uint32_t id) const {
        return id < member_.size() ? static_cast<bool>(member_[id]) : others_.contains(id);
    }
    // Adds `id` when it is new; true when it was added.
    bool insert(std::uint32_t id) {
        if (id < member_.size()) {
            if (member_[id]) return false;
            member_[id] = true;
        } else if (!others_.insert(id).second) {
            return false;
        }
        order_.push_back(id);
        return true;
    }
    // The ids in insertion order.
    std::span<const std::uint32_t> in_order() const noexcept { return order_; }
    std::size_t size() const noexcept { return order_.size(); }
    bool empty() const noexcept { return order_.empty(); }

private:
    std::vector<bool> member_;
    std::unordered_set<std::uint32_t> others_;
    std::vector<std::uint32_t> order_;
};

}  // namespace tarvelline::index
