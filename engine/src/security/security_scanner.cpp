#include "security/security_scanner.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "security/mask.hpp"
#include "security/rule_hits.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::security {

SecurityScanner new_security_scanner() {
    // Compile the filter with the rules, on the calling thread, so that a
    // compile fault never starts on a worker.
    example_word_pattern();
    const auto& builtin = builtin_secret_rules();
    // The built-in rules are copied in order; the custom rules and the allowlist start empty.
    return SecurityScanner{{builtin.begin(), builtin.end()}, {}, {}};
}

std::vector<SecurityFinding> find_secrets(const SecurityScanner& scanner, std::string_view text,
                                          std::string_view file) {
    const std::vector<RuleHit> hits =
        collect_rule_hits(scanner, text, LineFilter::Findings, Severity::Low);
    std::vector<SecurityFinding> findings;
    findings.reserve(hits.size());
    for (const RuleHit& hit : hits) {
        // Line numbers are 32-bit; past that they saturate rather than wrap.
        const auto line = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(hit.line + 1, std::numeric_limits<std::uint32_t>::max()));
        findings.push_back(SecurityFinding{std::string(file), line, hit.severity, hit.kind,
                                           mask_secret(text.substr(hit.begin, hit.end - hit.begin))});
    }
    return findings;
}

std::vector<SecurityFinding> find_repository_secrets(const SecurityScanner& scanner,
                                                     const std::vector<model::RepoFile>& files) {
    // Each task writes only its own slot, so the workers need no lock, and the output follows
    // `files` whatever order the tasks finish in.
    std::vector<std::vector<SecurityFinding>> per_file(files.size());
    system::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
        const model::RepoFile& file = files[i];
        // A file without content leaves its slot empty and adds no findings.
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

std::vector<SecurityFinding> find_repository_secrets(const SecurityScanner& scanner,
                                                     const model::Repository& repository) {
    return find_repository_secrets(scanner, repository.files);
}

}  // namespace tarvelline::security
