/*
 * Filters kind names by optional include and exclude lists, comparing names after full Unicode
 * lowercasing.
 */
#include "index/kind_filter.hpp"

#include <algorithm>

#include "text/unicode_case.hpp"

namespace tarvelline::index {
namespace {

std::optional<std::vector<std::string>> lowered(const std::optional<std::vector<std::string>>& names) {
    if (!names) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(names->size());
    for (const std::string& name : *names) out.push_back(text::to_lower_full(name));
    return out;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// List names are lowered once here, so passes lowers only the kind it checks.
KindFilter::KindFilter(const std::optional<std::vector<std::string>>& kinds,
                       const std::optional<std::vector<std::string>>& exclude_kinds)
    : kinds_(lowered(kinds)), exclude_kinds_(lowered(exclude_kinds)) {}

bool KindFilter::passes(std::string_view kind_name) const {
    if (keeps_everything()) return true;
    const std::string kind = text::to_lower_full(kind_name);
    // An absent include list admits every kind, while an empty one admits none; a kind in both
    // lists fails, as exclusion is checked last.
    if (kinds_ && !contains(*kinds_, kind)) return false;
    return !(exclude_kinds_ && contains(*exclude_kinds_, kind));
}

}  // namespace tarvelline::index
