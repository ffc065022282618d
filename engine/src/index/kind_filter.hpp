#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::index {

// The kind filter of the filtered queries, built once per call. `kinds` keeps
// only the listed kind names (an empty list keeps nothing); `exclude_kinds`
// drops the listed ones; an absent list does not filter. Entries and tested
// kind names are compared after full Unicode lower-casing, so "FUNCTION"
// selects functions; an entry that names no kind simply matches nothing.
class KindFilter {
public:
    KindFilter() = default;
    KindFilter(const std::optional<std::vector<std::string>>& kinds,
               const std::optional<std::vector<std::string>>& exclude_kinds);

    // True when `kind_name` passes both lists.
    bool passes(std::string_view kind_name) const;

    // True when no list is given, so every kind passes.
    bool keeps_everything() const { return !kinds_ && !exclude_kinds_; }

private:
    std::optional<std::vector<std::string>> kinds_;          // lower-cased
    std::optional<std::vector<std::string>> exclude_kinds_;  // lower-cased
};

}  // namespace tarvelline::index
