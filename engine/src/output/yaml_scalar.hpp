#pragma once
#include <string>
#include <string_view>

namespace tarvelline::output {

// Values of the YAML document. A value is written as it is wherever a YAML
// reader gives it back unchanged; only the values that would not parse, or
// would read as something else, are written another way.

// Whether `value` reads back as the same string when written as a plain
// scalar after "key: " in block context. It does not when it is empty; begins
// or ends with a space or tab; begins with an indicator character (a "-", "?"
// or ":" only when a space or the end follows); contains ": ", " #" or a tab,
// or ends with ":"; holds a line break or a character YAML cannot print; or
// reads as a null, boolean, number, date or merge key (the YAML 1.2 core
// schema, and the YAML 1.1 forms that common readers still resolve).
bool plain_scalar_reads_back(std::string_view value);

// Appends `value` as a double-quoted scalar: backslash and double quote
// escaped, control characters, line breaks and the noncharacters U+FFFE and
// U+FFFF written as YAML escapes; every other character as it is.
void append_yaml_double_quoted(std::string& out, std::string_view value);

// Appends `value` plain when it reads back, else double-quoted.
void append_yaml_scalar(std::string& out, std::string_view value);

// Whether a literal block ("|") can carry `text` line for line: it holds no
// character YAML cannot print and no line break other than "\n" (a reader
// turns "\r\n" into "\n").
bool literal_block_can_carry(std::string_view text);

// Whether a literal block of `text` needs an explicit indentation indicator:
// a reader takes the indentation from the first line with content, so a text
// whose first such line begins with a space (after any empty lines) would
// lose those spaces or fail to parse, and one that begins with a tab is
// refused by libyaml.
bool literal_block_needs_indentation_indicator(std::string_view text);

// The chomping indicator that makes a literal block give `text` back with its
// final line breaks: "" (clip, one final "\n") when the text is empty or ends
// in a single "\n" after a line with content, "-" (strip) when it does not
// end in "\n", "+" (keep) when it ends in two or is only "\n".
std::string_view literal_block_chomping(std::string_view text);

}  // namespace tarvelline::output
