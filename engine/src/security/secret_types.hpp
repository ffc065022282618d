#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelline::security {

// What a finding is. The values and their order are part of every report.
enum class SecretKind : std::uint8_t {
    ApiKey,
    AccessToken,
    PrivateKey,
    Password,
    ConnectionString,
    AwsCredential,
    GitHubToken,
    GenericSecret,
};

// Ordered from least to most severe; the built-in rules use High and Critical.
enum class Severity : std::uint8_t { Low, Medium, High, Critical };

// The name every report shows for a kind, e.g. "AWS Credential".
constexpr std::string_view secret_kind_name(SecretKind kind) {
    switch (kind) {
        case SecretKind::ApiKey: return "API Key";
        case SecretKind::AccessToken: return "Access Token";
        case SecretKind::PrivateKey: return "Private Key";
        case SecretKind::Password: return "Password";
        case SecretKind::ConnectionString: return "Connection String";
        case SecretKind::AwsCredential: return "AWS Credential";
        case SecretKind::GitHubToken: return "GitHub Token";
        case SecretKind::GenericSecret: return "Generic Secret";
    }
    return "Generic Secret";
}

constexpr std::string_view severity_name(Severity severity) {
    switch (severity) {
        case Severity::Low: return "Low";
        case Severity::Medium: return "Medium";
        case Severity::High: return "High";
        case Severity::Critical: return "Critical";
    }
    return "Low";
}

// One detected secret. `pattern` is the matched text already masked: the
// secret itself is never stored.
struct SecurityFinding {
    std::string file;        // the path given to the scan (a file's relative_path)
    std::uint32_t line = 0;  // 1-based
    Severity severity = Severity::Low;
    SecretKind kind = SecretKind::GenericSecret;
    std::string pattern;

    bool operator==(const SecurityFinding&) const = default;
};

}  // namespace tarvelline::security
