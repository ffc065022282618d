#include "security/redact.hpp"

#include <algorithm>

#include "security/mask.hpp"
#include "security/rule_hits.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace tarvelline::security {

namespace {

// End of the private-key block that `header` (a match of the key rule,
// "-----BEGIN <label>PRIVATE KEY-----") opens: the end of the first matching
// END marker after `from`, or the end of the text.
std::size_t private_key_block_end(std::string_view text, std::string_view header, std::size_t from) {
    constexpr std::string_view begin_prefix = "-----BEGIN ";
    constexpr std::string_view suffix = "PRIVATE KEY-----";
    if (!header.starts_with(begin_prefix) || !header.ends_with(suffix) ||
        header.size() < begin_prefix.size() + suffix.size()) {
        return text.size();
    }
    const std::string_view label =
        header.substr(begin_prefix.size(), header.size() - begin_prefix.size() - suffix.size());
    std::string marker = "-----END ";
    marker.append(label).append(suffix);
    const std::size_t at = text.find(marker, from);
    return at == std::string_view::npos ? text.size() : at + marker.size();
}

// Adds the runs of non-whitespace characters of text[from, to) to `ranges`,
// so that a masked key body keeps its line breaks and indentation.
void add_non_whitespace_runs(std::string_view text, std::size_t from, std::size_t to,
                             std::vector<MaskedRange>& ranges) {
    std::size_t run_start = from;
    std::size_t pos = from;
    while (pos < to) {
        long cp;
        const std::size_t len = text::unit_at(text, pos, cp);
        if (cp >= 0 && text::is_white_space(static_cast<char32_t>(cp))) {
            if (run_start < pos) ranges.push_back({run_start, pos, true});
            run_start = pos + len;
        }
        pos += len;
    }
    if (run_start < to) ranges.push_back({run_start, to, true});
}

// Adds text[begin, end) to `ranges` but for the white space around each line
// break in it: a hit whose value stands on the line after its string's opener
// is masked on both lines, and the line break and indentation stay.
void add_hidden_span(std::string_view text, std::size_t begin, std::size_t end, std::vector<MaskedRange>& ranges) {
    while (begin < end) {
        const std::string_view rest = text.substr(begin, end - begin);
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) {
            ranges.push_back({begin, end, false});
            return;
        }
        const std::size_t before = text::trim_end_white_space(rest.substr(0, nl)).size();
        if (before > 0) ranges.push_back({begin, begin + before, false});
        const std::string_view after = rest.substr(nl + 1);
        begin = end - text::trim_start_white_space(after).size();
    }
}

// Sorts the ranges and joins those that overlap or touch.
void merge_ranges(std::vector<MaskedRange>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const MaskedRange& a, const MaskedRange& b) { return a.begin < b.begin; });
    std::size_t kept = 0;
    for (const MaskedRange& range : ranges) {
        if (kept > 0 && range.begin <= ranges[kept - 1].end) {
            MaskedRange& last = ranges[kept - 1];
            last.end = std::max(last.end, range.end);
            last.in_key_block = last.in_key_block || range.in_key_block;
        } else {
            ranges[kept++] = range;
        }
    }
    ranges.resize(kept);
}

}  // namespace

std::vector<MaskedRange> masked_ranges(const SecurityScanner& scanner, std::string_view text) {
    // Every line is searched: the line filter keeps false alarms out of
    // findings, but a minified file is one line, and one "placeholder" in it
    // must not leave every secret of the file in clear. Masking a false alarm
    // costs nothing. Low and Medium hits are left as they are.
    const std::vector<RuleHit> hits = collect_rule_hits(scanner, text, LineFilter::None, Severity::High);
    std::vector<MaskedRange> ranges;
    std::size_t key_block_end = 0;  // private-key blocks found so far end here
    for (const RuleHit& hit : hits) {
        const std::string_view matched = text.substr(hit.begin, hit.end - hit.begin);
        const HiddenSpan hidden = masked_span(matched);
        add_hidden_span(text, hit.begin + hidden.begin, hit.begin + hidden.end, ranges);
        // Hits come by line, so key headers come in text order. A header inside
        // a block already masked opens no block of its own, which also keeps
        // the END searches linear in the text.
        if (hit.kind == SecretKind::PrivateKey && hit.begin >= key_block_end) {
            key_block_end = private_key_block_end(text, matched, hit.end);
            add_non_whitespace_runs(text, hit.end, key_block_end, ranges);
        }
    }
    merge_ranges(ranges);
    return ranges;
}

std::string apply_masked_ranges(std::string_view text, const std::vector<MaskedRange>& ranges) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // text before this offset is already in `out`
    for (const MaskedRange& range : ranges) {
        out.append(text.substr(copied, range.begin - copied));
        out.append(text::count_units(text.substr(range.begin, range.end - range.begin)), '*');
        copied = range.end;
    }
    out.append(text.substr(copied));
    return out;
}

std::string redact_content(const SecurityScanner& scanner, std::string_view text) {
    const std::vector<MaskedRange> ranges = masked_ranges(scanner, text);
    if (ranges.empty()) return std::string(text);
    return apply_masked_ranges(text, ranges);
}

void redact_repository(std::vector<model::RepoFile>& files) {
    const SecurityScanner scanner = new_security_scanner();
    system::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        model::RepoFile& file = files[i];
        if (file.content) file.content = redact_content(scanner, *file.content);
    });
}

}  // namespace tarvelline::security
