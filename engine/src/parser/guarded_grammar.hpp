#pragma once
#include "parser/language.hpp"

struct TSLanguage;

namespace tarvelline::parser {

// The grammar that every parser of `language` uses: a copy of `generated`, the
// grammar as its package builds it, with guards around the parts written by
// hand, which the runtime calls with no way to stop them or check them:
// - A scanner serializes its state into a buffer with room to spare; a state
//   longer than the runtime's buffer is dropped (length 0, as scanners drop a
//   state that does not fit). Some scanners check that bound a few bytes too
//   late, and the runtime's buffer lies right before the parser's pointer to
//   its parse stack.
// - Once this thread's parse deadline has passed (thread_deadline_passed), the
//   lexer and the scanner find no token, and the scanner restores no state.
//   Within one request for a token, the runtime retries the scanner and the
//   lexer at every byte of a run that nothing recognises, and lets the
//   parse's progress callback in only after the request: a scanner that reads
//   to the end of the run at each byte (raw strings on a line of `#`), or
//   whose state takes as long to restore as the text before it (heredocs),
//   makes that single request quadratic. Refused, the retries end in linear
//   time and the parse stops at its next progress callback.
// Tables and everything else are the generated grammar's. Built once per
// language and kept for the life of the process; null when `generated` is.
const TSLanguage* guarded_grammar(Language language, const TSLanguage* generated);

}  // namespace tarvelline::parser
