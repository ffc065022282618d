/*
 * Gives, per file, the sorted names under which it imports whole modules or packages, and looks
 * those names up by binary search; for Python it also prunes dotted call receivers that no import
 * binds. module_receivers takes entries from the import bindings and, for Go, adds a package name
 * for each unnamed import. It then drops empty names and sorts by name, then import position,
 * which is the order find_module_receivers relies on. keep_bound_module_paths edits calls in place
 * and can remove callees and whole callers.
 */
#include "index/builder/module_receivers.hpp"

#include <algorithm>

namespace tarvelline::index {
namespace {

// Returns the whole text when the separator is absent: after_last("fmt", '/') is "fmt".
std::string_view after_last(std::string_view text, char separator) {
    const std::size_t at = text.rfind(separator);
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// True for a segment such as "v2" or "v10", which is 'v' followed by one or more digits and
// nothing else; "v" alone or "vx" fail.
bool is_major_version(std::string_view segment) {
    return segment.size() > 1 && segment.front() == 'v' &&
           std::all_of(segment.begin() + 1, segment.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Traced: "example.com/lib/v3" gives "v3", a major version, so the segment before it, "lib", is
// taken; "gopkg.in/yaml.v2" gives "yaml.v2", cut at its first dot to "yaml". The size check keeps
// a path that is only "v3" from being stepped past, and a name starting with a dot is kept whole.
std::string_view go_package_name(std::string_view source) {
    std::string_view name = after_last(source, '/');
    if (is_major_version(name) && name.size() < source.size()) {
        name = after_last(source.substr(0, source.size() - name.size() - 1), '/');
    }
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

bool takes_module_receivers(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Python:
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript:
        case IndexLanguage::Go:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<ModuleReceiver> module_receivers(const IndexFile& file, const ImportNames& names,
                                             std::span<const std::string_view> go_packages) {
    std::vector<ModuleReceiver> receivers;
    if (!takes_module_receivers(file.language)) return receivers;
    // Marks imports that got an explicit binding, so the Go pass below adds no second,
    // path-derived name for them.
    std::vector<bool> named(file.imports.size(), false);
    for (const ImportBinding& binding : names.bindings) {
        // A named import binds one thing of a module, not the module.
        if (binding.import >= file.imports.size() || !binding.imported.empty()) continue;
        // A binding to an item the import does not list is skipped, so every kept item position is
        // valid within file.imports[import].items.
        if (binding.item != ImportBinding::kWholeModule && binding.item >= file.imports[binding.import].items.size()) {
            continue;
        }
        named[binding.import] = true;
        receivers.push_back({binding.name, binding.import, binding.item});
    }
    if (file.language == IndexLanguage::Go) {
        for (std::uint32_t i = 0; i < file.imports.size(); ++i) {
            if (named[i]) continue;
            // go_packages may be shorter than the imports; a missing or empty entry falls back to
            // the name taken from the import path.
            const std::string_view own = i < go_packages.size() ? go_packages[i] : std::string_view();
            receivers.push_back({own.empty() ? go_package_name(file.imports[i].source) : own, i});
        }
    }
    // Removes entries with an empty name, whether it came from a binding or from a Go path ending
    // in '/'.
    std::erase_if(receivers, [](const ModuleReceiver& entry) { return entry.name.empty(); });
    // The stable sort by name, then import, lets lower_bound work in find_module_receivers and
    // puts the earlier import first for one name.
    std::stable_sort(receivers.begin(), receivers.end(), [](const ModuleReceiver& a, const ModuleReceiver& b) {
        return a.name != b.name ? a.name < b.name : a.import < b.import;
    });
    return receivers;
}

std::span<const ModuleReceiver> find_module_receivers(std::span<const ModuleReceiver> receivers,
                                                      std::string_view receiver) {
    const auto by_name = [](const ModuleReceiver& entry, std::string_view r) { return entry.name < r; };
    // After sorting, the entries of one name are contiguous: lower_bound finds the first and the
    // loop walks to the run's end, giving an empty span when none match.
    const auto first = std::lower_bound(receivers.begin(), receivers.end(), receiver, by_name);
    auto last = first;
    while (last != receivers.end() && last->name == receiver) ++last;
    return {first, last};
}

void keep_bound_module_paths(std::vector<SymbolCalls>& calls, const ImportNames& names) {
    // Dotted binding names are the module paths that statements such as `import a.b` bind; they
    // are sorted for binary search.
    std::vector<std::string_view> paths;
    for (const ImportBinding& binding : names.bindings) {
        if (binding.name.find('.') != std::string::npos) paths.push_back(binding.name);
    }
    std::sort(paths.begin(), paths.end());
    // A receiver counts as unbound only when it is dotted and missing from those paths; an
    // undotted receiver is always kept.
    const auto unbound = [&](const std::string& receiver) {
        return receiver.find('.') != std::string::npos && !std::binary_search(paths.begin(), paths.end(), receiver);
    };
    for (SymbolCalls& entry : calls) {
        for (model::CalledName& callee : entry.callees) {
            // Any removed receiver means the call was also made on something else, so the callee
            // is flagged as on another receiver.
            if (std::erase_if(callee.receivers, unbound) > 0) callee.on_other_receiver = true;
        }
        std::erase_if(entry.callees, [](const model::CalledName& callee) {
            return callee.builtin && !callee.bare && callee.receivers.empty();
        });
    }
    // Callers left with no callees are removed only after every caller's callees are pruned.
    std::erase_if(calls, [](const SymbolCalls& entry) { return entry.callees.empty(); });
}

}  // namespace tarvelline::index
