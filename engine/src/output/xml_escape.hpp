#pragma once
#include <string>
#include <string_view>

namespace tarvelline::output {

// XML 1.0 cannot carry the C0 controls other than tab, line feed and carriage
// return, nor U+FFFE and U+FFFF, in any form, not even as character references.
// Every writer below therefore puts a visible stand-in in their place: the
// Unicode control picture of a C0 control (U+2400 plus its code, so NUL gives
// U+2400 and ESC U+241B) and U+FFFD for the two noncharacters. Every other
// character is written as the functions describe.

// Element text: & < > " ' replaced by their entity references, forbidden
// characters by their stand-ins; every other byte copied unchanged.
std::string escape_xml(std::string_view text);

// Appends `escape_xml(text)` to `out` without a temporary.
void append_escaped_xml(std::string& out, std::string_view text);

// Attribute values: as element text, and tab, line feed and carriage return
// written as character references, which a parser would otherwise read back
// as spaces.
void append_escaped_xml_attribute(std::string& out, std::string_view text);

// Appends `text` for use inside a CDATA section, forbidden characters replaced
// by their stand-ins. Each "]]>" would end the section early and let the text
// inject markup, so it is written as "]]]]><![CDATA[>": the section closes
// after "]]" and a new one starts with ">", which reads back as the original
// text.
void append_cdata_text(std::string& out, std::string_view text);

// Appends "<![CDATA[" + text + "]]>" with the text made safe as above.
void append_cdata(std::string& out, std::string_view text);

}  // namespace tarvelline::output
