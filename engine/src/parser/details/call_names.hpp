#pragma once
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvelline::parser::details {

// Callee names in first-seen order, each once. The names are views: what
// they view must outlive the list (the source, or names the context keeps).
// Cleared lists keep their memory, so one list serves walk after walk.
class CallNames {
public:
    void add(std::string_view name);
    void clear();
    bool empty() const { return names_.empty(); }
    const std::vector<std::string_view>& names() const { return names_; }

private:
    // Short lists are searched directly; longer ones get a hash index.
    static constexpr std::size_t kDirectSearchLimit = 16;
    std::vector<std::string_view> names_;
    std::unordered_set<std::string_view> index_;
};

}  // namespace tarvelline::parser::details
