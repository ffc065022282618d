#include "output/yaml_scalar.hpp"

#include <re2/re2.h>

#include <cstdint>

#include "system/fork_guard.hpp"

namespace tarvelline::output {
namespace {

// Plain texts that a reader resolves to another type. YAML 1.2 core schema:
// null, booleans, decimal, octal and hexadecimal integers, floats, infinities
// and NaN. YAML 1.1, as widely deployed readers still apply it: yes/no/on/off,
// integers and floats with "_", binary, sexagesimal, dates, "<<" and "=".
const re2::RE2& non_string_pattern() {
    static system::ProcessValue<re2::RE2, system::InChild::Rebuilt> pattern;
    return pattern.get([] {
        return re2::RE2(
        "~|null|Null|NULL"
        "|true|True|TRUE|false|False|FALSE|yes|Yes|YES|no|No|NO|on|On|ON|off|Off|OFF"
        "|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+"
        "|[-+]?(?:\\.[0-9]+|[0-9]+(?:\\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?"
        "|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN)"
        "|[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+"
        "|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+"
        "|[-+]?[0-9][0-9_]*\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9][0-9_]*(?:[eE][-+][0-9]+)?"
        "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*"
        "|[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]"
        "|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?(?:[Tt]|[ \\t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9]"
        "(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?"
        "|<<|=");
    });
}

bool is_indicator(char c) {
    switch (c) {
        case '-': case '?': case ':': case ',': case '[': case ']': case '{': case '}': case '#':
        case '&': case '*': case '!': case '|': case '>': case '\'': case '"': case '%': case '@': case '`':
            return true;
        default:
            return false;
    }
}

// A character at `i` that YAML cannot print (C0 controls other than tab, line
// feed and carriage return, DEL, C1 controls, U+FFFE, U+FFFF) or that a reader
// takes as a line break besides "\n" and "\r" (NEL, U+2028, U+2029). Returns
// its length in bytes, or 0 for any other character.
std::size_t unprintable_or_break_at(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) return (c == '\t' || c == '\n' || c == '\r') ? 0 : 1;
    if (c == 0x7F) return 1;
    if (i + 1 < text.size() && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return 2;
    if (i + 2 < text.size() && c == 0xE2 && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
        return 3;
    }
    if (i + 2 < text.size() && c == 0xEF && text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
        return 3;
    }
    return 0;
}

bool has_unprintable_or_break(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (unprintable_or_break_at(text, i) != 0) return true;
    }
    return false;
}

void append_hex_escape(std::string& out, char prefix, std::uint32_t code, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('\\');
    out.push_back(prefix);
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 0xF]);
}

}  // namespace

bool plain_scalar_reads_back(std::string_view value) {
    if (value.empty()) return false;
    const char first = value.front();
    const char last = value.back();
    if (first == ' ' || first == '\t' || last == ' ' || last == '\t' || last == ':') return false;
    if (is_indicator(first)) {
        const bool may_start = (first == '-' || first == '?' || first == ':') && value.size() > 1 && value[1] != ' ';
        if (!may_start) return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\t' || c == '\n' || c == '\r') return false;
        if (c == ':' && i + 1 < value.size() && value[i + 1] == ' ') return false;
        if (c == '#' && i > 0 && value[i - 1] == ' ') return false;
        if (unprintable_or_break_at(value, i) != 0) return false;
    }
    return !re2::RE2::FullMatch(re2::StringPiece(value.data(), value.size()), non_string_pattern());
}

void append_yaml_double_quoted(std::string& out, std::string_view value) {
    out.push_back('"');
    std::size_t run = 0;  // start of the pending run of bytes copied unchanged
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const std::size_t odd = c == '\t' || c == '\n' || c == '\r' ? 1 : unprintable_or_break_at(value, i);
        if (odd == 0 && c != '"' && c != '\\') continue;
        out.append(value.data() + run, i - run);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\0': out.append("\\0"); break;
            case '\a': out.append("\\a"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\v': out.append("\\v"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            case 0x1B: out.append("\\e"); break;
            default:
                if (odd == 1) {
                    append_hex_escape(out, 'x', c, 2);
                } else if (odd == 2) {  // C1 control U+0080..U+009F; NEL has its own escape
                    const auto code = static_cast<unsigned char>(value[i + 1]);
                    if (code == 0x85) out.append("\\N");
                    else append_hex_escape(out, 'x', code, 2);
                } else if (value[i] == '\xE2') {
                    out.append(value[i + 2] == '\xA8' ? "\\L" : "\\P");
                } else {
                    append_hex_escape(out, 'u', value[i + 2] == '\xBE' ? 0xFFFE : 0xFFFF, 4);
                }
                break;
        }
        i += (odd == 0 ? 1 : odd) - 1;
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
    out.push_back('"');
}

void append_yaml_scalar(std::string& out, std::string_view value) {
    if (plain_scalar_reads_back(value)) out.append(value);
    else append_yaml_double_quoted(out, value);
}

bool literal_block_can_carry(std::string_view text) {
    // A reader gives every line break of a block back as "\n", so a "\r",
    // even one before a "\n", would be lost.
    return text.find('\r') == std::string_view::npos && !has_unprintable_or_break(text);
}

bool literal_block_needs_indentation_indicator(std::string_view text) {
    const std::size_t start = text.find_first_not_of("\r\n");
    return start != std::string_view::npos && (text[start] == ' ' || text[start] == '\t');
}

std::string_view literal_block_chomping(std::string_view text) {
    if (text.empty()) return "";
    if (text.back() != '\n') return "-";
    return text.size() == 1 || text[text.size() - 2] == '\n' ? "+" : "";
}

}  // namespace tarvelline::output
