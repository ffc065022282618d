#pragma once
// Internal to the security concern: the one place that runs the rules.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "security/security_scanner.hpp"

namespace tarvelline::security {

// Which lines the rules run on: for findings, those the line filter lets
// through; for redaction, every line.
enum class LineFilter { Findings, None };

// One rule match on a line the filter lets through.
struct RuleHit {
    std::size_t begin = 0;   // byte offsets into the text
    std::size_t end = 0;
    std::uint64_t line = 0;  // 0-based line index
    std::uint32_t rule = 0;  // built-in rules in order, then the custom rules
    SecretKind kind = SecretKind::GenericSecret;
    Severity severity = Severity::Low;
};

// Every hit of a rule of at least `min_severity` in `text`, as if each line
// were searched on its own: per rule, non-overlapping matches leftmost first;
// allowlisted hits and hits on lines the filter skips are left out. Ordered
// by line, then rule, then position.
std::vector<RuleHit> collect_rule_hits(const SecurityScanner& scanner, std::string_view text, LineFilter filter,
                                       Severity min_severity);

}  // namespace tarvelline::security
