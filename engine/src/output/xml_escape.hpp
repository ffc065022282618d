#pragma once
#include <string>
#include <string_view>

namespace tarvelline::output {

// `text` with & < > " ' replaced by their entity references; every other
// byte, control characters included, is copied unchanged.
std::string escape_xml(std::string_view text);

// Appends `escape_xml(text)` to `out` without a temporary.
void append_escaped_xml(std::string& out, std::string_view text);

// Appends `text` for use inside a CDATA section. Each "]]>" would end the
// section early and let the text inject markup, so it is written as
// "]]]]><![CDATA[>": the section closes after "]]" and a new one starts
// with ">", which reads back as the original text.
void append_cdata_text(std::string& out, std::string_view text);

// Appends "<![CDATA[" + text + "]]>" with the text made safe as above.
void append_cdata(std::string& out, std::string_view text);

}  // namespace tarvelline::output
