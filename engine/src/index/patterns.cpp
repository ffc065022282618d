#include "index/patterns.hpp"

#include <re2/re2.h>
#include <unicode/uset.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "system/fork_guard.hpp"

namespace tarvelline::index {
namespace {

// RE2's \s and \w are ASCII only; the import patterns mean the Unicode
// classes, so both are spelled out. \s is the White_Space property.
constexpr const char* kSpaceChars =
    R"(\t\n\x0B\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";

void append_code_point(std::string& out, UChar32 c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
    out += buffer;
}

// The ranges of the Unicode word characters (\w: Alphabetic, marks, decimal
// digits, connector punctuation and the two joiners), read from ICU's tables
// once and written as the inside of a character class.
const std::string& word_chars() {
    static system::ProcessValue<std::string> chars;
    return chars.get([] {
        UErrorCode status = U_ZERO_ERROR;
        static const UChar kPattern[] = u"[[:Alphabetic:][:M:][:Nd:][:Pc:][:Join_Control:]]";
        USet* set = uset_openPattern(kPattern, -1, &status);
        if (U_FAILURE(status)) throw std::logic_error("word class: " + std::string(u_errorName(status)));
        std::string out;
        const int32_t ranges = uset_getItemCount(set);
        for (int32_t i = 0; i < ranges; ++i) {
            UChar32 start = 0;
            UChar32 end = 0;
            UErrorCode item_status = U_ZERO_ERROR;
            if (uset_getItem(set, i, &start, &end, nullptr, 0, &item_status) != 0) continue;  // strings: none here
            append_code_point(out, start);
            if (end != start) {
                out += '-';
                append_code_point(out, end);
            }
        }
        uset_close(set);
        return out;
    });
}

// Replaces the escapes \s, \S and \w of a pattern text by the Unicode classes:
// \s and \S stand alone, \w appears only inside a bracketed class, where its
// ranges are inlined.
std::string unicode_pattern(const char* text) {
    const std::string space = kSpaceChars;
    std::string out;
    bool in_class = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' && p[1]) {
            const char e = *++p;
            // Appended piece by piece: GCC 12 warns falsely about literals joined to temporaries.
            const auto append_class = [&](std::string_view open, const std::string& chars) {
                if (in_class) {
                    out += chars;
                    return;
                }
                out += open;
                out += chars;
                out += ']';
            };
            if (e == 's') append_class("[", space);
            else if (e == 'S') {
                out += "[^";
                out += space;
                out += ']';
            } else if (e == 'w') append_class("[", word_chars());
            else {
                out += '\\';
                out += e;
            }
            continue;
        }
        if (*p == '[' && !in_class) in_class = true;
        else if (*p == ']' && in_class) in_class = false;
        out += *p;
    }
    return out;
}

std::unique_ptr<const re2::RE2> compile(const char* name, const char* text) {
    re2::RE2::Options options;  // UTF-8, case-sensitive, leftmost-first, '.' stops at "\n"
    options.set_log_errors(false);
    auto regex = std::make_unique<const re2::RE2>(unicode_pattern(text), options);
    if (!regex->ok()) {
        std::string message = name;  // appended: GCC 12 warns falsely about joined temporaries
        message += ": invalid regex pattern: ";
        message += regex->error();
        throw std::logic_error(message);
    }
    return regex;
}

}  // namespace

#define TARVELLINE_IMPORT_PATTERN(NAME, TEXT)                                                    \
    const re2::RE2& NAME() {                                                                     \
        static system::ProcessValue<std::unique_ptr<const re2::RE2>, system::InChild::Rebuilt> regex; \
        return *regex.get([] { return compile(#NAME, TEXT); });                                  \
    }

TARVELLINE_IMPORT_PATTERN(RUST_USE, R"(^\s*(?:pub(?:\s*\([^)]*\))?\s+)?use\s+(\S))")
TARVELLINE_IMPORT_PATTERN(PYTHON_IMPORT, R"(^\s*import\s+(\S+))")
TARVELLINE_IMPORT_PATTERN(PYTHON_FROM_IMPORT, R"(^\s*from\s+(\S+)\s+import)")
TARVELLINE_IMPORT_PATTERN(JS_IMPORT, R"(import\s+.*\s+from\s+['"]([^'"]+)['"])")
TARVELLINE_IMPORT_PATTERN(JS_REQUIRE, R"(require\s*\(\s*['"]([^'"]+)['"]\s*\))")
TARVELLINE_IMPORT_PATTERN(JS_IMPORT_MULTILINE, R"((?s)import\s+.*?\s+from\s+['"]([^'"]+)['"])")
TARVELLINE_IMPORT_PATTERN(JS_EXPORT_FROM,
                          R"(export\s*(?:type\s*)?(?:\*(?:\s*as\s+[\w$]+)?|\{[^}]*\})\s*from\s*['"]([^'"]+)['"])")
TARVELLINE_IMPORT_PATTERN(JS_IMPORT_BARE, R"(^\s*import\s*['"]([^'"]+)['"])")
TARVELLINE_IMPORT_PATTERN(JS_IMPORT_DYNAMIC, R"(import\s*\(\s*['"]([^'"]+)['"]\s*\))")
TARVELLINE_IMPORT_PATTERN(GO_IMPORT, R"(import\s+(?:\(\s*)?(?:[\w.]+\s+)?["']([^"']+)["'])")
TARVELLINE_IMPORT_PATTERN(GO_IMPORT_BLOCK, R"(^\s*import\s*\(([^)]*)$)")
TARVELLINE_IMPORT_PATTERN(GO_BLOCK_PATH, R"(^\s*(?:[\w.]+\s+)?["'`]([^"'`]+)["'`])")
TARVELLINE_IMPORT_PATTERN(JAVA_IMPORT, R"(^\s*import\s+([\w.]+);)")
TARVELLINE_IMPORT_PATTERN(JAVA_IMPORT_STATIC, R"(^\s*import\s+static\s+([\w.]+(?:\.\*)?)\s*;)")
TARVELLINE_IMPORT_PATTERN(JAVA_IMPORT_PACKAGE, R"(^\s*import\s+([\w.]+\.\*)\s*;)")

#undef TARVELLINE_IMPORT_PATTERN

}  // namespace tarvelline::index
