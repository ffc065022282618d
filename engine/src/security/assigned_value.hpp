#pragma once
#include <string_view>

namespace tarvelline::security {

// Whether the value at the end of a hit of an assignment rule (key word, ':'
// or '=', then the value) is code rather than a literal, so that the hit is
// no secret. `hit` is the matched text; `after` is the text that follows it
// on the line (only its first characters are looked at).
//
// A value in a string (quoted, or in a template literal, a raw, byte,
// prefixed or verbatim string) is a literal. An unquoted one is code when it,
// together with what follows it, is
//   - a call or an index: it contains "(", ")", "[" or "]", or is followed
//     directly by "(" or "[";
//   - a member access: names joined by ".", "->" or "::" (also when the
//     access follows the hit directly);
//   - a bare name without a digit: a variable, constant or keyword argument;
//   - markup tags only: "</label>" after "Password:" in a form.
// The text between markup tags is judged alone: "<b>hunter2hunter2</b>" is a
// literal.
// Closing punctuation at the end ("}", ")", "]", ";", ",": the end of an
// object, a call, a list, a statement or an argument) is not looked at.
// Anything else is a literal: a word with a digit ("hunter2hunter2"), one with
// another symbol ("Sup3r$ecretValue"), a number, non-ASCII text. A literal
// made of letters and underscores only reads as a name and is passed over.
bool assigned_value_is_code(std::string_view hit, std::string_view after);

}  // namespace tarvelline::security
