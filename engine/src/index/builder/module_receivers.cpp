#include "index/builder/module_receivers.hpp"

#include <algorithm>

namespace tarvelline::index {
namespace {

std::string_view after_last(std::string_view text, char separator) {
    const std::size_t at = text.rfind(separator);
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

bool is_major_version(std::string_view segment) {
    return segment.size() > 1 && segment.front() == 'v' &&
           std::all_of(segment.begin() + 1, segment.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view javascript_module_name(std::string_view source) {
    while (!source.empty() && source.back() == '/') source.remove_suffix(1);
    std::string_view name = after_last(source, '/');
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

std::string_view go_package_name(std::string_view source) {
    std::string_view name = after_last(source, '/');
    if (is_major_version(name) && name.size() < source.size()) {
        name = after_last(source.substr(0, source.size() - name.size() - 1), '/');
    }
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

}  // namespace

std::vector<std::pair<std::string_view, std::uint32_t>> module_receivers(const IndexFile& file) {
    std::vector<std::pair<std::string_view, std::uint32_t>> names;
    for (std::uint32_t i = 0; i < file.imports.size(); ++i) {
        const Import& import = file.imports[i];
        switch (file.language) {
            case IndexLanguage::Python:
                if (import.items.empty()) {
                    const std::string_view source = import.source;
                    names.emplace_back(source.substr(0, source.find('.')), i);
                } else {
                    for (const std::string& item : import.items) names.emplace_back(item, i);
                }
                break;
            case IndexLanguage::JavaScript:
            case IndexLanguage::TypeScript:
                names.emplace_back(javascript_module_name(import.source), i);
                break;
            case IndexLanguage::Go:
                names.emplace_back(go_package_name(import.source), i);
                break;
            default:
                return {};
        }
    }
    std::erase_if(names, [](const auto& entry) { return entry.first.empty(); });
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return names;
}

const std::pair<std::string_view, std::uint32_t>* find_module_receiver(
    const std::vector<std::pair<std::string_view, std::uint32_t>>& names, std::string_view receiver) {
    const auto it = std::lower_bound(names.begin(), names.end(), receiver,
                                     [](const auto& entry, std::string_view r) { return entry.first < r; });
    return it != names.end() && it->first == receiver ? &*it : nullptr;
}

}  // namespace tarvelline::index
