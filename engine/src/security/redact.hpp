#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "scanner/repository.hpp"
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

// Replaces the content of every file that has content by its redaction
// (files are processed in parallel; files without content are left alone).
void redact_repository(std::vector<scanner::RepoFile>& files);

}  // namespace tarvelline::security
