#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "model/repository.hpp"
#include "security/security_scanner.hpp"

namespace tarvelline::security {

// `text` with every High or Critical hit masked where it stands. Each line is
// redacted at its own matches' positions, so every hit is masked whatever the
// byte length of earlier masked text; where hits overlap, a character stays
// visible only if every hit covering it leaves it visible. A private-key
// header also masks the key body: every non-whitespace character up to and
// including the matching END marker (to the end of the text when there is
// none). Every line is redacted, also the comment lines and the lines with
// "example", "placeholder" or "xxxxx" that findings pass over. Line breaks and
// everything outside a hit are kept byte for byte; a hit keeps its number of
// characters, so valid UTF-8 stays valid.
std::string redact_content(const SecurityScanner& scanner, std::string_view text);

// A run of bytes of a text whose characters redact_content turns into
// asterisks, one per character.
struct MaskedRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool in_key_block = false;  // part of a private-key body: whole words, not a hit's middle
};

// The runs that redact_content masks in `text`: ascending, and apart (hits
// that overlap or touch make one run). Each starts and ends on a character
// boundary and holds no line break.
std::vector<MaskedRange> masked_ranges(const SecurityScanner& scanner, std::string_view text);

// `text` with every character inside `ranges` (as masked_ranges gives them)
// replaced by one '*': redact_content is masked_ranges and then this.
std::string apply_masked_ranges(std::string_view text, const std::vector<MaskedRange>& ranges);

// Replaces the content of every file that has content by its redaction
// (files are processed in parallel; files without content are left alone).
void redact_repository(std::vector<model::RepoFile>& files);

}  // namespace tarvelline::security
