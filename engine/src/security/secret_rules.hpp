#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "security/secret_types.hpp"

namespace re2 {
class RE2;
}

namespace tarvelline::security {

// One built-in rule: a process-wide compiled pattern and what its hits are.
struct SecretRule {
    const re2::RE2* regex = nullptr;
    SecretKind kind = SecretKind::GenericSecret;
    Severity severity = Severity::High;
    // The hit ends in an assigned value, and a value that reads as code (a
    // name, a call, a member access, an index) makes it no secret; see
    // assigned_value_is_code.
    bool literal_value_only = false;
};

inline constexpr std::size_t kBuiltinRuleCount = 15;

// The fifteen rules in the order every scan applies them. The patterns are
// compiled on first use and kept for the life of the process; a pattern that
// fails to compile throws std::logic_error("<NAME>: invalid regex pattern"),
// an internal fault that no input can cause. No pattern matches across a
// "\n", which lets a scan search whole texts instead of line by line, with
// one exception: an assigned value in a string that opens at the end of its
// line (a Java text block, a Python triple-quoted string, a template literal,
// a Rust raw, C# verbatim or C++ raw string) is read from the start of the
// next line, and the hit runs from the key word on the first line to the
// value on the next.
const std::array<SecretRule, kBuiltinRuleCount>& builtin_secret_rules();

// The constant names of the rules, in the same order (RE_AWS_KEY, ...).
std::string_view builtin_rule_name(std::size_t index);

// The line filter's pattern: the word "example" in any case, not next to an
// ASCII letter, digit or full stop.
const re2::RE2& example_word_pattern();

}  // namespace tarvelline::security
