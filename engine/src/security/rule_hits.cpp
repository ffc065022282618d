#include "security/rule_hits.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <optional>

#include "security/assigned_value.hpp"
#include "security/line_filter.hpp"
#include "security/text_lines.hpp"
#include "text/utf8.hpp"

namespace tarvelline::security {

namespace {

bool allowlisted(const SecurityScanner& scanner, std::string_view hit) {
    for (const std::string& entry : scanner.allowlist) {
        if (hit.find(entry) != std::string_view::npos) return true;
    }
    return false;
}

// Calls found(begin, end) for each non-overlapping match in `subject`, leftmost first.
template <typename Found>
void for_each_match(const re2::RE2& regex, std::string_view subject, Found&& found) {
    const re2::StringPiece piece(subject.data(), subject.size());
    re2::StringPiece match;
    std::size_t pos = 0;
    while (pos <= subject.size() &&
           regex.Match(piece, pos, subject.size(), re2::RE2::UNANCHORED, &match, 1)) {
        const auto begin = static_cast<std::size_t>(match.data() - subject.data());
        pos = begin + match.size();
        found(begin, pos);
        // An empty match (only a custom pattern can make one) still moves on.
        if (match.empty()) pos += pos < subject.size() ? text::unit_length(subject, pos) : 1;
    }
}

// Maps ascending offsets to their lines, counting line breaks only once.
class LineLocator {
public:
    explicit LineLocator(std::string_view text) : text_(text) {}

    // Moves to the line holding `pos` (never before the previous position).
    void seek(std::size_t pos) {
        const auto breaks = std::count(text_.begin() + cursor_, text_.begin() + pos, '\n');
        if (breaks > 0) {
            index_ += static_cast<std::uint64_t>(breaks);
            start_ = text_.rfind('\n', pos - 1) + 1;
            text_end_ = kUnknown;
        }
        cursor_ = pos;
    }

    std::uint64_t index() const { return index_; }

    // The current line without its line break.
    std::string_view line() {
        if (text_end_ == kUnknown) {
            const std::size_t nl = text_.find('\n', start_);
            std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
            if (nl != std::string_view::npos && end > start_ && text_[end - 1] == '\r') --end;
            text_end_ = end;
        }
        return text_.substr(start_, text_end_ - start_);
    }

private:
    std::string_view text_;
    std::size_t cursor_ = 0;
    std::uint64_t index_ = 0;
    std::size_t start_ = 0;
    // End of the current line, found on first use.
    static constexpr std::size_t kUnknown = std::string_view::npos;
    std::size_t text_end_ = kUnknown;
};

// Whether the line filter skips the line on which a hit that crosses a line
// break (a value on the line after its string's opener) ends: the rules read
// that line too, so a value line with "example" or "placeholder" in it is
// passed over as it would be on the opener's line.
bool value_line_skipped(std::string_view text, const RuleHit& hit) {
    const std::size_t nl = text.substr(hit.begin, hit.end - hit.begin).rfind('\n');
    if (nl == std::string_view::npos) return false;
    LineCursor lines(text.substr(hit.begin + nl + 1));
    TextLine line;
    return lines.next(line) && skipped_by_line_filter(line.text);
}

}  // namespace

std::vector<RuleHit> collect_rule_hits(const SecurityScanner& scanner, std::string_view text, LineFilter filter,
                                       Severity min_severity) {
    // Built-in patterns never match across a "\n", so one search per rule over
    // the whole text finds exactly the matches of a search per line, at a
    // fraction of the calls; the line filter then runs only on lines with hits.
    std::vector<RuleHit> raw;
    std::uint32_t rule_index = 0;
    for (const SecretRule& rule : scanner.rules) {
        if (rule.regex && rule.severity >= min_severity) {
            for_each_match(*rule.regex, text, [&](std::size_t begin, std::size_t end) {
                const std::string_view matched = text.substr(begin, end - begin);
                if (rule.literal_value_only && assigned_value_is_code(matched, text.substr(end))) return;
                if (!allowlisted(scanner, matched)) {
                    raw.push_back({begin, end, 0, rule_index, rule.kind, rule.severity});
                }
            });
        }
        ++rule_index;
    }
    std::sort(raw.begin(), raw.end(), [](const RuleHit& a, const RuleHit& b) { return a.begin < b.begin; });

    std::vector<RuleHit> hits;
    hits.reserve(raw.size());
    LineLocator locator(text);
    std::optional<std::uint64_t> judged_line;
    bool judged_skipped = false;
    for (RuleHit& hit : raw) {
        locator.seek(hit.begin);
        if (judged_line != locator.index()) {
            judged_line = locator.index();
            judged_skipped = filter == LineFilter::Findings && skipped_by_line_filter(locator.line());
        }
        if (judged_skipped || (filter == LineFilter::Findings && value_line_skipped(text, hit))) continue;
        hit.line = locator.index();
        hits.push_back(hit);
    }

    // Custom patterns may use anchors or look at line ends, so they run per line.
    if (!scanner.custom_rules.empty()) {
        LineCursor lines(text);
        TextLine line;
        for (std::uint64_t index = 0; lines.next(line); ++index) {
            if (line.text.empty()) continue;
            if (filter == LineFilter::Findings && skipped_by_line_filter(line.text)) continue;
            std::uint32_t custom_index = rule_index;
            for (const CustomRule& rule : scanner.custom_rules) {
                if (rule.regex && rule.severity >= min_severity) {
                    for_each_match(*rule.regex, line.text, [&](std::size_t begin, std::size_t end) {
                        if (!allowlisted(scanner, line.text.substr(begin, end - begin))) {
                            hits.push_back({line.start + begin, line.start + end, index, custom_index,
                                            SecretKind::GenericSecret, rule.severity});
                        }
                    });
                }
                ++custom_index;
            }
        }
    }

    std::sort(hits.begin(), hits.end(), [](const RuleHit& a, const RuleHit& b) {
        if (a.line != b.line) return a.line < b.line;
        if (a.rule != b.rule) return a.rule < b.rule;
        return a.begin < b.begin;
    });
    return hits;
}

}  // namespace tarvelline::security
