/*
 * Sorts each added glob by the single name test it amounts to into hash tables of exact texts, of
 * path components with role bits, or of endings keyed by their final extension, and keeps the rest
 * aside; matches_any tries those lookups in turn, then each remaining glob, and stops at the first
 * hit.
 */
#include "glob/glob_set.hpp"

namespace tarvelline::glob {

void GlobSet::add(Glob glob) {
    ++count_;
    using Kind = Glob::NameForm::Kind;
    const Glob::NameForm form = glob.name_form();
    const std::string name(form.name);
    switch (form.kind) {
        case Kind::Exact: exact_.emplace(name, 0); return;
        case Kind::LastComponent: components_[name] |= kLast; return;
        case Kind::FirstDir: components_[name] |= kFirstDir; return;
        case Kind::AnyDir: components_[name] |= kAnyDir; return;
        // The key is what follows the ending's last '.', the same way matches_any cuts the text,
        // so ".min.js" is filed under "js" beside any ".js" ending.
        case Kind::Suffix: suffixes_[name.substr(name.rfind('.') + 1)].push_back(name); return;
        case Kind::None: others_.push_back(std::move(glob)); return;
    }
}

bool GlobSet::matches_any(std::string_view text) const {
    if (!exact_.empty() && exact_.find(text) != exact_.end()) return true;
    if (!suffixes_.empty()) {
        const std::size_t dot = text.rfind('.');
        if (dot != std::string_view::npos) {
            const auto it = suffixes_.find(text.substr(dot + 1));
            if (it != suffixes_.end()) {
                for (const std::string& ending : it->second) {
                    if (text.ends_with(ending)) return true;
                }
            }
        }
    }
    if (!components_.empty()) {
        for (std::size_t start = 0;;) {
            const std::size_t slash = text.find('/', start);
            const bool last = slash == std::string_view::npos;
            const auto it = components_.find(text.substr(start, last ? std::string_view::npos : slash - start));
            if (it != components_.end()) {
                const std::uint8_t roles = it->second;
                // A last component needs kLast; an earlier one needs kAnyDir, or kFirstDir only at
                // offset 0. Example: "node_modules/a.js" hits FirstDir on its first component,
                // while "node_modules" alone is only a last component.
                if (last ? (roles & kLast) : ((roles & kAnyDir) || (start == 0 && (roles & kFirstDir)))) return true;
            }
            if (last) break;
            start = slash + 1;
        }
    }
    for (const Glob& g : others_) {
        if (g.matches(text)) return true;
    }
    return false;
}

}  // namespace tarvelline::glob
