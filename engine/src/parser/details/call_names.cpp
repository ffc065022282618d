#include "parser/details/call_names.hpp"

namespace tarvelline::parser::details {

void CallNames::add(std::string_view name) {
    if (names_.size() < kDirectSearchLimit) {
        for (const std::string_view known : names_) {
            if (known == name) return;
        }
        names_.push_back(name);
        if (names_.size() == kDirectSearchLimit) index_.insert(names_.begin(), names_.end());
        return;
    }
    if (!index_.insert(name).second) return;
    names_.push_back(name);
}

void CallNames::clear() {
    names_.clear();
    if (!index_.empty()) index_.clear();
}

}  // namespace tarvelline::parser::details
