#include "index/import_extraction.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <unordered_set>

#include "index/patterns.hpp"

namespace tarvelline::index {
namespace {

struct LinePattern {
    const re2::RE2& regex;
    bool may_be_external;  // a property of the pattern: only JavaScript and Go sources can name a package
};

// What one language searches for. Every line pattern contains one of the
// `needles` literally, so only the lines that hold a needle are searched.
struct LanguagePlan {
    std::array<const LinePattern*, 2> patterns{};
    std::array<std::string_view, 2> needles{};
    bool javascript = false;  // deduplicated sources and the whole-text pass
};

std::string_view view_of(const re2::StringPiece& piece) { return {piece.data(), piece.size()}; }

bool is_external_source(std::string_view source, bool may_be_external) {
    if (!may_be_external || source.empty()) return false;
    if (source.front() == '.' || source.front() == '/') return false;
    return !source.starts_with("src/");
}

Import make_import(std::string_view source, std::uint32_t line, bool may_be_external) {
    Import record;
    record.source.assign(source);
    record.span.start_line = line;
    record.span.end_line = line;
    record.is_external = is_external_source(source, may_be_external);
    return record;
}

class Extraction {
public:
    Extraction(std::string_view text, const LanguagePlan& plan) : text_(text), plan_(plan) {}

    std::vector<Import> run() {
        line_pass();
        if (plan_.javascript) whole_text_pass();
        return std::move(records_);
    }

private:
    // JavaScript and TypeScript keep one record per source text.
    bool first_sight(std::string_view source) { return !plan_.javascript || seen_.insert(source).second; }

    void search_line(std::string_view line, std::uint32_t number) {
        for (const LinePattern* pattern : plan_.patterns) {
            if (!pattern) break;
            re2::StringPiece source;
            if (!re2::RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), pattern->regex, &source)) continue;
            if (!source.data()) continue;  // the group took no part
            if (!first_sight(view_of(source))) continue;
            records_.push_back(make_import(view_of(source), number, pattern->may_be_external));
        }
    }

    // The next position at or after `from` where any needle starts.
    std::size_t next_needle(std::size_t from) {
        std::size_t best = std::string_view::npos;
        for (std::size_t i = 0; i < plan_.needles.size(); ++i) {
            const std::string_view needle = plan_.needles[i];
            if (needle.empty()) continue;
            if (!searched_[i] || needle_at_[i] < from) {
                searched_[i] = true;
                const void* hit = from < text_.size()
                                      ? ::memmem(text_.data() + from, text_.size() - from, needle.data(), needle.size())
                                      : nullptr;
                needle_at_[i] = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data())
                                    : std::string_view::npos;
            }
            best = std::min(best, needle_at_[i]);
        }
        return best;
    }

    void line_pass() {
        std::size_t pos = 0;       // start of a line not yet looked at
        std::uint32_t number = 1;  // its line number
        while (pos < text_.size()) {
            const std::size_t hit = next_needle(pos);
            if (hit == std::string_view::npos) return;
            std::size_t start = text_.rfind('\n', hit);
            start = (start == std::string_view::npos || start < pos) ? pos : start + 1;
            number += static_cast<std::uint32_t>(std::count(text_.begin() + pos, text_.begin() + start, '\n'));
            const std::size_t feed = text_.find('\n', hit);
            std::size_t end = feed == std::string_view::npos ? text_.size() : feed;
            if (feed != std::string_view::npos && end > start && text_[end - 1] == '\r') --end;
            search_line(text_.substr(start, end - start), number);
            if (feed == std::string_view::npos) return;
            pos = feed + 1;
            ++number;
        }
    }

    // Imports spread over several lines; the line is the one where the source starts.
    void whole_text_pass() {
        static const LinePattern multiline{JS_IMPORT_MULTILINE(), true};
        re2::StringPiece input(text_.data(), text_.size());
        re2::StringPiece source;
        std::size_t counted = 0;
        std::uint32_t number = 1;
        while (re2::RE2::FindAndConsume(&input, multiline.regex, &source)) {
            if (!source.data()) continue;
            const auto at = static_cast<std::size_t>(source.data() - text_.data());
            number += static_cast<std::uint32_t>(std::count(text_.begin() + counted, text_.begin() + at, '\n'));
            counted = at;
            if (!seen_.insert(view_of(source)).second) continue;
            records_.push_back(make_import(view_of(source), number, multiline.may_be_external));
        }
    }

    std::string_view text_;
    const LanguagePlan& plan_;
    std::array<std::size_t, 2> needle_at_{};  // the next hit of each needle, once searched
    std::array<bool, 2> searched_{};
    std::unordered_set<std::string_view> seen_;
    std::vector<Import> records_;
};

const LanguagePlan* plan_for(IndexLanguage language) {
    switch (language) {
        case IndexLanguage::Rust: {
            static const LinePattern use{RUST_USE(), false};
            static const LanguagePlan plan{{&use, nullptr}, {"use", {}}, false};
            return &plan;
        }
        case IndexLanguage::Python: {
            static const LinePattern import{PYTHON_IMPORT(), false};
            static const LinePattern from{PYTHON_FROM_IMPORT(), false};
            static const LanguagePlan plan{{&import, &from}, {"import", {}}, false};
            return &plan;
        }
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript: {
            static const LinePattern import{JS_IMPORT(), true};
            static const LinePattern require{JS_REQUIRE(), true};
            static const LanguagePlan plan{{&import, &require}, {"import", "require"}, true};
            return &plan;
        }
        case IndexLanguage::Go: {
            static const LinePattern import{GO_IMPORT(), true};
            static const LanguagePlan plan{{&import, nullptr}, {"import", {}}, false};
            return &plan;
        }
        case IndexLanguage::Java: {
            static const LinePattern import{JAVA_IMPORT(), false};
            static const LanguagePlan plan{{&import, nullptr}, {"import", {}}, false};
            return &plan;
        }
        default:
            return nullptr;
    }
}

}  // namespace

std::vector<Import> extract_imports(std::string_view text, IndexLanguage language) {
    const LanguagePlan* plan = plan_for(language);
    if (!plan) return {};
    return Extraction(text, *plan).run();
}

}  // namespace tarvelline::index
