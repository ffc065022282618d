#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "glob/glob.hpp"

namespace tarvelline::scanner {

// What one ignore file says about a path.
enum class IgnoreMatch : std::uint8_t { None, Ignore, Whitelist };

// The rules of one ignore file (.gitignore, .ignore, info/exclude or git's
// global excludes file), with git's semantics:
//  - blank lines and lines starting with '#' are skipped; "\#" and "\!" are literal;
//  - trailing spaces are dropped unless escaped with '\';
//  - a leading '!' re-includes what an earlier rule excluded;
//  - a trailing '/' restricts the rule to directories;
//  - a rule with a '/' at its start or in its middle is anchored to the file's
//    directory; any other rule matches the entry's name at any depth;
//  - "**/", "/**" and "/**/" cross directories, '*', '?' and brackets do not;
//  - the last matching rule decides. Matching is case-sensitive.
// Lines that do not compile are skipped.
//
// A path is matched against the rules it can meet only: a rule that ends in
// literal characters can only match a text that ends with them, so rules are
// filed by the last bytes of that literal ending, and the rules that end in a
// wildcard are tried for every path. An ignore file of hundreds of thousands of
// rules then costs a path a few lookups instead of a match per rule.
class IgnoreRules {
public:
    IgnoreRules() = default;

    // Parses the text of an ignore file (any bytes; "\r\n" line ends accepted).
    static IgnoreRules parse(std::string_view text);

    bool empty() const noexcept { return rules_.empty(); }
    std::size_t size() const noexcept { return rules_.size(); }

    // `relative` is the entry's path below the directory that holds the file,
    // with '/' separators and no leading or trailing '/'.
    IgnoreMatch match(std::string_view relative, bool is_dir) const;

private:
    struct Rule {
        glob::Glob glob;
        bool negated;
        bool dir_only;
        bool anchored;  // matched against the whole relative path, else the name
    };
    // Rule numbers (ascending) by the last kSuffixKey bytes of their literal
    // ending (all of it when shorter), for anchored and unanchored rules apart.
    using SuffixIndex = std::unordered_map<std::string, std::vector<std::uint32_t>>;
    static constexpr std::size_t kSuffixKey = 4;

    void index_rules();
    void add_candidates(const SuffixIndex& index, std::string_view text, std::vector<std::uint32_t>& out) const;

    std::vector<Rule> rules_;
    SuffixIndex anchored_by_suffix_;
    SuffixIndex names_by_suffix_;
    std::vector<std::uint32_t> unfiled_;  // rules that end in a wildcard, ascending
};

}  // namespace tarvelline::scanner
