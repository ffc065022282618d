/*
 * Turns the text output of git log, git blame --porcelain and git ls-files into records, and a
 * Unix time into a UTC date. parse_log reads fixed positions up to a separator line. parse_blame
 * keeps each commit's author and date by full hash, since porcelain prints them only at a commit's
 * first appearance, and copies them into every content line of that commit.
 */
#include "git/history.hpp"

#include <cstdio>
#include <unordered_map>
#include <utility>

#include "git/text.hpp"

namespace tarvelline::git {

std::vector<CommitInfo> parse_log(std::string_view output) {
    std::vector<CommitInfo> commits;
    LineReader reader(output);
    std::string_view line;
    while (reader.next(line)) {
        // Blank lines between records are skipped, so the first nonblank line is taken as the full
        // hash.
        if (line.empty()) continue;
        CommitInfo commit;
        commit.hash = std::string(line);
        std::string* fields[] = {&commit.short_hash, &commit.author, &commit.email, &commit.date, &commit.message};
        for (std::string* field : fields) {
            if (reader.next(line)) *field = std::string(line);
        }
        // Drops any lines up to and including the separator, so extra lines in a record do not
        // shift the next commit's fields.
        while (reader.next(line) && line != "---COMMIT---") {
        }
        commits.push_back(std::move(commit));
    }
    return commits;
}

std::string utc_date_text(std::int64_t seconds) {
    // Floor division, so an instant before 1970 falls on the day it belongs to.
    std::int64_t days = seconds / 86400;
    if (seconds % 86400 < 0) --days;

    // Days to civil date in the proleptic Gregorian calendar (400-year eras of 146097
    // days, years starting on 1 March so that the leap day ends the year).
    const std::int64_t z = days + 719468;
    // For seconds 0: z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, so day is 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;                                  // [0, 146096]
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // [0, 365]
    const std::int64_t mp = (5 * doy + 2) / 153;                               // [0, 11], March first
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    char buffer[48];
    // A negative year prints its magnitude after the minus sign, padded to four digits, so year -1
    // gives -0001.
    const int n = year < 0 ? std::snprintf(buffer, sizeof buffer, "-%04lld-%02lld-%02lld",
                                           -static_cast<long long>(year), static_cast<long long>(month),
                                           static_cast<long long>(day))
                           : std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld",
                                           static_cast<long long>(year), static_cast<long long>(month),
                                           static_cast<long long>(day));
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

namespace {

bool is_hex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_header(std::string_view line) noexcept {
    // Only the first 40 characters are tested, so any line opening with 40 hex digits counts as a
    // header.
    if (line.size() < 40) return false;
    for (std::size_t i = 0; i < 40; ++i) {
        if (!is_hex(line[i])) return false;
    }
    return true;
}

struct Authorship {
    std::string author;
    std::string date;
};

}  // namespace

std::vector<BlameLine> parse_blame(std::string_view output) {
    std::vector<BlameLine> lines;
    std::unordered_map<std::string, Authorship> by_hash;
    std::string commit;
    std::string hash;
    std::uint32_t line_number = 0;

    LineReader reader(output);
    for (std::string_view line; reader.next(line);) {
        if (line.empty()) continue;
        // A content line takes the hash, short commit and final line number of the last header
        // read.
        if (line.front() == '\t') {
            BlameLine out;
            out.commit = commit;
            if (const auto found = by_hash.find(hash); found != by_hash.end()) {
                out.author = found->second.author;
                out.date = found->second.date;
            }
            out.line_number = line_number;
            lines.push_back(std::move(out));
        } else if (is_header(line)) {
            const std::vector<std::string_view> parts = split_whitespace(line);
            hash = std::string(parts[0]);
            commit = hash.substr(0, 8);
            // Porcelain headers hold hash, original line, final line and an optional group size.
            // With fewer than three fields, line_number keeps its last value; an unparsable field
            // gives 0.
            if (parts.size() >= 3) line_number = parse_u32(parts[2]).value_or(0);
        } else if (line.starts_with("author ")) {
            by_hash[hash].author = std::string(line.substr(7));
        } else if (line.starts_with("author-time ")) {
            if (const auto seconds = parse_i64(line.substr(12))) by_hash[hash].date = utc_date_text(*seconds);
        }
    }
    return lines;
}

std::vector<std::string> parse_ls_files(std::string_view output) {
    std::vector<std::string> files;
    LineReader reader(output);
    for (std::string_view line; reader.next(line);) files.push_back(unquote_path(line));
    return files;
}

}  // namespace tarvelline::git
