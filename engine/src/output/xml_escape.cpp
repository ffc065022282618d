#include "output/xml_escape.hpp"

namespace tarvelline::output {
namespace {

enum class XmlContext { Text, Attribute, Cdata };

// The stand-in of a C0 control: its control picture, U+2400 + code, whose
// UTF-8 form is E2 90 (80 + code) for codes below 0x20.
std::string_view control_picture(unsigned char code, char (&buffer)[3]) {
    buffer[0] = '\xE2';
    buffer[1] = '\x90';
    buffer[2] = static_cast<char>(0x80 + code);
    return {buffer, 3};
}

bool is_noncharacter_at(std::string_view text, std::size_t i) {
    // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
    return i + 2 < text.size() && text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
}

// One pass over `text`: runs of bytes that need nothing are copied whole.
void append_in_context(std::string& out, std::string_view text, XmlContext context) {
    std::size_t run = 0;  // start of the pending run of bytes copied unchanged
    char picture[3];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string_view replacement;
        std::size_t length = 1;  // bytes of the input that the replacement stands for
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r') {
                if (context != XmlContext::Attribute) continue;
                replacement = c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
            } else {
                replacement = control_picture(c, picture);
            }
        } else if (c == 0xEF) {
            if (!is_noncharacter_at(text, i)) continue;
            replacement = "\xEF\xBF\xBD";
            length = 3;
        } else if (context == XmlContext::Cdata) {
            if (c != ']' || text.substr(i, 3) != "]]>") continue;
            replacement = "]]]]><![CDATA[>";
            length = 3;
        } else {
            switch (c) {
                case '&': replacement = "&amp;"; break;
                case '<': replacement = "&lt;"; break;
                case '>': replacement = "&gt;"; break;
                case '"': replacement = "&quot;"; break;
                case '\'': replacement = "&apos;"; break;
                default: continue;
            }
        }
        out.append(text.data() + run, i - run);
        out.append(replacement);
        i += length - 1;
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

}  // namespace

void append_escaped_xml(std::string& out, std::string_view text) { append_in_context(out, text, XmlContext::Text); }

void append_escaped_xml_attribute(std::string& out, std::string_view text) {
    append_in_context(out, text, XmlContext::Attribute);
}

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 10);
    append_escaped_xml(out, text);
    return out;
}

void append_cdata_text(std::string& out, std::string_view text) { append_in_context(out, text, XmlContext::Cdata); }

void append_cdata(std::string& out, std::string_view text) {
    out.append("<![CDATA[");
    append_cdata_text(out, text);
    out.append("]]>");
}

}  // namespace tarvelline::output
