#include "security/masked_text.hpp"

#include <algorithm>

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::security {

namespace {

// The first range that ends after `pos`.
std::vector<MaskedRange>::const_iterator first_ending_after(const std::vector<MaskedRange>& ranges,
                                                            std::size_t pos) {
    return std::upper_bound(ranges.begin(), ranges.end(), pos,
                            [](std::size_t p, const MaskedRange& range) { return p < range.end; });
}

// Whether text[pos, pos + size) has white space or an end of `text` on both sides.
bool stands_as_word(std::string_view text, std::size_t pos, std::size_t size) {
    const std::string_view before = text.substr(0, pos);
    const std::string_view after = text.substr(pos + size);
    const bool space_before = before.empty() || text::trim_end_white_space(before).size() < before.size();
    const bool space_after = after.empty() || text::trim_start_white_space(after).size() < after.size();
    return space_before && space_after;
}

// The runs of set flags as ranges.
std::vector<MaskedRange> flagged_ranges(const std::vector<bool>& flags) {
    std::vector<MaskedRange> ranges;
    for (std::size_t i = 0; i < flags.size();) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < flags.size() && flags[i]) ++i;
        ranges.push_back({begin, i, false});
    }
    return ranges;
}

}  // namespace

MaskedText::MaskedText(const SecurityScanner& scanner, std::string_view text)
    : scanner_(&scanner), text_(text), ranges_(masked_ranges(scanner, text)), search_budget_(kDerivedSearchBudget) {
    if (ranges_.empty()) return;
    masked_ = apply_masked_ranges(text, ranges_);
    masked_begins_.reserve(ranges_.size());
    masked_ends_.reserve(ranges_.size());
    std::size_t lost = 0;  // bytes the ranges so far lost to their asterisks
    for (const MaskedRange& range : ranges_) {
        const std::size_t bytes = range.end - range.begin;
        const std::size_t units = text::count_units(text.substr(range.begin, bytes));
        masked_begins_.push_back(range.begin - lost);
        masked_ends_.push_back(range.begin - lost + units);
        lost += bytes - units;
    }
}

std::size_t MaskedText::masked_offset(std::size_t pos) const {
    const auto it = first_ending_after(ranges_, pos);
    const auto i = static_cast<std::size_t>(it - ranges_.begin());
    if (i < ranges_.size() && ranges_[i].begin < pos) {
        return masked_begins_[i] + text::count_units(text_.substr(ranges_[i].begin, pos - ranges_[i].begin));
    }
    if (i == 0) return pos;
    return masked_ends_[i - 1] + (pos - ranges_[i - 1].end);
}

std::string_view MaskedText::shown(std::string_view piece) const {
    if (ranges_.empty() || piece.empty()) return piece;
    const auto begin = static_cast<std::size_t>(piece.data() - text_.data());
    const std::size_t from = masked_offset(begin);
    const std::size_t to = masked_offset(begin + piece.size());
    return std::string_view(masked_).substr(from, to - from);
}

std::optional<std::string> MaskedText::masked_copy_at(std::string_view copy, std::size_t at) const {
    if (at > text_.size() || text_.size() - at < copy.size()) return std::nullopt;
    const std::string_view source = text_.substr(at, copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (source[i] != copy[i] && !(source[i] == '\n' && copy[i] == ' ')) return std::nullopt;
    }
    std::string out(shown(source));
    // Masking leaves line feeds where they are: fold them as the copy does.
    if (copy.find('\n') == std::string_view::npos) std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

std::string MaskedText::masked_derived(std::string_view derived, std::size_t begin, std::size_t end) const {
    if (ranges_.empty() || derived.empty()) return std::string(derived);
    std::vector<bool> flags(derived.size(), false);
    const auto flag = [&](std::size_t from, std::size_t to) {
        std::fill(flags.begin() + static_cast<std::ptrdiff_t>(from), flags.begin() + static_cast<std::ptrdiff_t>(to),
                  true);
    };
    for (const MaskedRange& own : masked_ranges(*scanner_, derived)) flag(own.begin, own.end);
    for (auto it = first_ending_after(ranges_, begin); it != ranges_.end() && it->begin < end; ++it) {
        const std::string_view run = text_.substr(it->begin, it->end - it->begin);
        const std::size_t cost = 1 + (run.size() <= derived.size() ? derived.size() * run.size() : 0);
        if (cost > search_budget_) {
            search_budget_ = 0;
            return std::string(text::count_units(derived), '*');
        }
        search_budget_ -= cost;
        if (run.size() > derived.size()) continue;
        for (std::size_t at = derived.find(run); at != std::string_view::npos; at = derived.find(run, at + 1)) {
            if (!it->in_key_block || stands_as_word(derived, at, run.size())) flag(at, at + run.size());
        }
    }
    return apply_masked_ranges(derived, flagged_ranges(flags));
}

}  // namespace tarvelline::security
