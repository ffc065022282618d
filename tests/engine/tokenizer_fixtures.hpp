/*
 * Test helpers that read a fixture file from the source tree as raw bytes and split it into
 * CountCase records, each a named text with its expected o200k and cl100k counts. read_count_cases
 * keeps a byte offset, parses one header line, then slices exactly the stated length. Because of
 * that, a text may hold newlines or any other bytes. A malformed or short record throws
 * std::runtime_error rather than returning the cases read so far.
 */
#pragma once
// Reader of the token-count fixtures: records of "<o200k> <cl100k> <bytes> <name>\n",
// then exactly <bytes> bytes of text and "\n". The counts come from the reference
// tokenizer.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelline::tokenizer::testing {

inline std::string fixture_dir() { return std::string(TARVELLINE_SOURCE_DIR) + "/tests/engine/fixtures/tokenizer/"; }

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct CountCase {
    std::string name;
    std::string text;
    std::uint32_t o200k = 0;
    std::uint32_t cl100k = 0;
};

inline std::vector<CountCase> read_count_cases(const std::string& file) {
    const std::string data = read_file(fixture_dir() + file);
    std::vector<CountCase> cases;
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t eol = data.find('\n', pos);
        // Leftover bytes with no newline cannot be a header, so the file must end right after a
        // record's closing newline.
        if (eol == std::string::npos) throw std::runtime_error(file + ": truncated header");
        std::istringstream header(data.substr(pos, eol - pos));
        CountCase c;
        std::size_t len = 0;
        // operator>> stops at whitespace, so the name is only the first word after the length, and
        // any further words on the line are ignored.
        if (!(header >> c.o200k >> c.cl100k >> len >> c.name)) throw std::runtime_error(file + ": bad header");
        pos = eol + 1;
        // Needs len text bytes followed by '\n'. For example, len 5 at pos 10 needs data[15] ==
        // '\n' and a data size of at least 16.
        if (pos + len + 1 > data.size() || data[pos + len] != '\n') throw std::runtime_error(file + ": bad record " + c.name);
        c.text = data.substr(pos, len);
        pos += len + 1;
        cases.push_back(std::move(c));
    }
    return cases;
}

// The text with control and non-ASCII bytes escaped, for failure messages.
inline std::string escaped(const std::string& s, std::size_t limit = 160) {
    std::string out;
    static const char* hex = "0123456789abcdef";
    // limit caps the output, not the input. It is checked before each byte, so one final escape
    // can carry the result up to three bytes past it.
    for (std::size_t i = 0; i < s.size() && out.size() < limit; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The backslash itself is escaped, so a literal backslash in the text cannot be mistaken
        // for the start of an escape.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

}  // namespace tarvelline::tokenizer::testing
