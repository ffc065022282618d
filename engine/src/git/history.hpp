#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelline::git {

struct CommitInfo {
    std::string hash;        // %H
    std::string short_hash;  // %h
    std::string author;      // %an
    std::string email;       // %ae
    std::string date;        // %ad with --date=short
    std::string message;     // %s

    friend bool operator==(const CommitInfo&, const CommitInfo&) = default;
};

struct BlameLine {
    std::string commit;  // first 8 characters of the commit hash
    std::string author;
    std::string date;    // UTC date of the author time, "YYYY-MM-DD"
    std::uint32_t line_number = 0;

    friend bool operator==(const BlameLine&, const BlameLine&) = default;
};

// The format and date arguments that every log run uses; the reader below relies on it.
inline constexpr std::string_view kLogFormat = "--format=%H%n%h%n%an%n%ae%n%ad%n%s%n---COMMIT---";
inline constexpr std::string_view kLogDate = "--date=short";

// Commits from log output in kLogFormat, read by position: six lines per commit, then
// everything up to and including "---COMMIT---". A commit with an empty subject keeps
// an empty message.
std::vector<CommitInfo> parse_log(std::string_view output);

// Lines of `git blame --porcelain`, in file order; every line of a commit carries the
// author and date that git prints only at the commit's first appearance.
std::vector<BlameLine> parse_blame(std::string_view output);

// "YYYY-MM-DD", the UTC date of `seconds` since 1970-01-01. Closed form, so any value
// is immediate; years before 1 are written with a minus sign.
std::string utc_date_text(std::int64_t seconds);

// Each line of `git ls-files` output.
std::vector<std::string> parse_ls_files(std::string_view output);

}  // namespace tarvelline::git
