#include "security/security_scanner.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "security/line_filter.hpp"
#include "security/mask.hpp"
#include "security/rule_hits.hpp"
#include "security/text_lines.hpp"

namespace tarvelline::security {

SecurityScanner new_security_scanner() {
    const auto& builtin = builtin_secret_rules();
    return SecurityScanner{{builtin.begin(), builtin.end()}, {}, {}};
}

std::vector<SecurityFinding> find_secrets(const SecurityScanner& scanner, std::string_view text,
                                          std::string_view file) {
    std::vector<SecurityFinding> findings;
    LineCursor lines(text);
    TextLine line;
    std::uint64_t number = 0;
    while (lines.next(line)) {
        ++number;
        if (line.text.empty() || skipped_by_line_filter(line.text, /*skip_comment_lines=*/true)) continue;
        // Line numbers are 32-bit; a text with more lines reports the last ones saturated.
        const auto reported = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(number, std::numeric_limits<std::uint32_t>::max()));
        for_each_rule_hit(scanner, line.text,
                          [&](std::string_view hit, SecretKind kind, Severity severity, std::size_t) {
                              findings.push_back(SecurityFinding{std::string(file), reported, severity, kind,
                                                                 mask_secret(hit)});
                          });
    }
    return findings;
}

std::vector<SecurityFinding> find_repository_secrets(const SecurityScanner& scanner,
                                                     const std::vector<scanner::RepoFile>& files) {
    std::vector<std::vector<SecurityFinding>> per_file(files.size());
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        const scanner::RepoFile& file = files[i];
        if (file.content) per_file[i] = find_secrets(scanner, *file.content, file.relative_path);
    });
    std::size_t total = 0;
    for (const auto& found : per_file) total += found.size();
    std::vector<SecurityFinding> findings;
    findings.reserve(total);
    for (auto& found : per_file) {
        for (auto& finding : found) findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace tarvelline::security
