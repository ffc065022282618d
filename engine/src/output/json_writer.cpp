/*
 * Turns a stream of begin/end, key and value calls into indented JSON appended to a caller-owned
 * string. A stack with one flag per open container records whether it already has an element,
 * which decides commas and where closing brackets go, and after_key_ keeps a value on its key's
 * line. Strings and floats are encoded by the two free functions, called once the separator is
 * placed.
 */
#include "output/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarvelline::output {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the pending run of bytes written as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x20 up, including every byte above 0x7F, extend the raw run, so UTF-8 text
        // is copied unchanged; only quote, backslash and control bytes break it.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default: {
                // Other control bytes take the six-byte form: 0x1F becomes a backslash, u, 00,
                // then kHex[1] and kHex[15], that is 001f.
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(escape, sizeof escape);
            }
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

void append_json_f32(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    if (value == 0.0f) {
        out.append(std::signbit(value) ? "-0.0" : "0.0");
        return;
    }
    // Shortest round-trip digits in scientific form, "d[.ddd]e±XX".
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e_at = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_at);
    int exponent = 0;
    const std::string_view exp_text = sci.substr(e_at + 1);
    // std::from_chars rejects a leading '+', so it is skipped; to_chars writes at least two
    // exponent digits, so "e+03" reads as 3.
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);

    if (mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    // All significant digits without the point: d1 d2 ... dn, value = 0.d1..dn * 10^(exponent + 1).
    std::string digits;
    digits.reserve(mantissa.size());
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }

    // Worked cases: 0.25f gives "2.5e-01", digits 25, exponent -1, so "0." plus no zeros plus 25;
    // 100.0f gives "1e+02", int_len 3, so 1, two zeros, ".0"; 1234.5f gives digits 12345 split
    // after four.
    if (exponent >= -6 && exponent < 13) {
        if (exponent < 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits);
            return;
        }
        const auto int_len = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= int_len) {
            out.append(digits);
            out.append(int_len - digits.size(), '0');
            out.append(".0");
        } else {
            out.append(digits, 0, int_len);
            out.push_back('.');
            out.append(digits, int_len, std::string::npos);
        }
        return;
    }
    // Outside -6..12 the shortest digits stay, a single digit gets no point, and the exponent is
    // unpadded: 1e-7, 1.5e+13.
    out.push_back(digits.front());
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    char exp_buf[8];
    const auto exp_res = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, std::abs(exponent));
    out.append(exp_buf, exp_res.ptr);
}

void JsonWriter::newline_indent(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

// A value right after key() stays on the key's line; an array element takes a comma unless it is
// first, then a new line indented to the current depth.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // An array element (or the top-level value).
    if (has_elements_.empty()) return;
    if (has_elements_.back()) out_.push_back(',');
    has_elements_.back() = true;
    newline_indent(has_elements_.size());
}

// Must be called inside an open object: it reads the innermost container's flag and marks it as
// having an element.
void JsonWriter::key(std::string_view name) {
    if (has_elements_.back()) out_.push_back(',');
    has_elements_.back() = true;
    newline_indent(has_elements_.size());
    append_json_string(out_, name);
    out_.append(": ");
    after_key_ = true;
}

void JsonWriter::open(char bracket) {
    before_value();
    out_.push_back(bracket);
    has_elements_.push_back(false);
}

void JsonWriter::close(char bracket) {
    const bool had_elements = has_elements_.back();
    has_elements_.pop_back();
    // An empty container closes at once as "{}" or "[]"; a filled one puts its bracket on a fresh
    // line indented to the parent's depth.
    if (had_elements) newline_indent(has_elements_.size());
    out_.push_back(bracket);
}

void JsonWriter::value(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

void JsonWriter::value_u64(std::uint64_t number) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, number);
    out_.append(buf, res.ptr);
}

void JsonWriter::value_f32(float number) {
    before_value();
    append_json_f32(out_, number);
}

void JsonWriter::null() {
    before_value();
    out_.append("null");
}

}  // namespace tarvelline::output
