#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/repository.hpp"
#include "security/secret_rules.hpp"
#include "security/secret_types.hpp"

namespace tarvelline::security {

// An extra pattern whose hits are reported as Generic Secret.
struct CustomRule {
    std::shared_ptr<const re2::RE2> regex;
    Severity severity = Severity::High;
};

// The rules one scan applies. Cheap to build: it only refers to the
// process-wide compiled patterns. Use from one thread at a time.
struct SecurityScanner {
    std::vector<SecretRule> rules;          // the built-in rules, in order
    std::vector<CustomRule> custom_rules;   // empty in every scanner the system builds
    std::set<std::string> allowlist;        // a hit containing one of these is ignored
};

SecurityScanner new_security_scanner();

// Findings of `text`, reported under `file`: by line, then rule (built-in in
// order, then custom), then position in the line. Comment lines and the other
// lines the line filter names are passed over.
std::vector<SecurityFinding> find_secrets(const SecurityScanner& scanner, std::string_view text,
                                          std::string_view file);

// find_secrets over every file that has content, with its relative_path, in
// the order of `files`; the files are scanned in parallel.
std::vector<SecurityFinding> find_repository_secrets(const SecurityScanner& scanner,
                                                     const std::vector<model::RepoFile>& files);
std::vector<SecurityFinding> find_repository_secrets(const SecurityScanner& scanner,
                                                     const model::Repository& repository);

// The file-size limit of the walk behind the module function scan_security:
// 10 MiB, a fifth of the limit of the other roads.
inline constexpr std::uint64_t kScanSecurityMaxFileSize = 10485760;

}  // namespace tarvelline::security
