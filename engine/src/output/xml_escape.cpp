#include "output/xml_escape.hpp"

namespace tarvelline::output {

void append_escaped_xml(std::string& out, std::string_view text) {
    std::size_t run = 0;  // start of the pending run of bytes that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity;
        switch (text[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&apos;"; break;
            default: continue;
        }
        out.append(text.data() + run, i - run);
        out.append(entity);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 10);
    append_escaped_xml(out, text);
    return out;
}

void append_cdata_text(std::string& out, std::string_view text) {
    constexpr std::string_view kEnd = "]]>";
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(kEnd, start);
        if (at == std::string_view::npos) break;
        out.append(text.data() + start, at - start);
        out.append("]]]]><![CDATA[>");
        start = at + kEnd.size();
    }
    out.append(text.data() + start, text.size() - start);
}

void append_cdata(std::string& out, std::string_view text) {
    out.append("<![CDATA[");
    append_cdata_text(out, text);
    out.append("]]>");
}

}  // namespace tarvelline::output
