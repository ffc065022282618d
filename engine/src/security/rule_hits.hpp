#pragma once
// Internal to the security concern: the one place that runs the rules over a line.
#include <re2/re2.h>

#include <string_view>

#include "security/security_scanner.hpp"
#include "security/utf8_units.hpp"

namespace tarvelline::security {

// Calls visit(match, kind, severity, rule_index) for every rule hit in `line`:
// rules in order (custom rules after the built-in ones, rule_index counting on),
// each rule's non-overlapping matches leftmost first, allowlisted hits left out.
template <typename Visit>
void for_each_rule_hit(const SecurityScanner& scanner, std::string_view line, Visit&& visit) {
    const re2::StringPiece subject(line.data(), line.size());
    std::size_t rule_index = 0;
    auto run = [&](const re2::RE2& regex, SecretKind kind, Severity severity) {
        std::size_t pos = 0;
        re2::StringPiece match;
        while (pos <= line.size() && regex.Match(subject, pos, line.size(), re2::RE2::UNANCHORED, &match, 1)) {
            const std::size_t begin = static_cast<std::size_t>(match.data() - line.data());
            const std::string_view hit = line.substr(begin, match.size());
            pos = begin + hit.size();
            // An empty match (only a custom pattern can make one) still moves on.
            if (hit.empty()) pos += pos < line.size() ? unit_length(line, pos) : 1;
            bool allowed = false;
            for (const std::string& entry : scanner.allowlist) {
                if (hit.find(entry) != std::string_view::npos) {
                    allowed = true;
                    break;
                }
            }
            if (!allowed) visit(hit, kind, severity, rule_index);
        }
        ++rule_index;
    };
    for (const SecretRule& rule : scanner.rules) {
        if (rule.regex) run(*rule.regex, rule.kind, rule.severity);
    }
    for (const CustomRule& rule : scanner.custom_rules) {
        if (rule.regex) run(*rule.regex, SecretKind::GenericSecret, rule.severity);
    }
}

}  // namespace tarvelline::security
