#pragma once
// Secret detection, masking and redaction: the one header callers include.
#include "security/mask.hpp"
#include "security/redact.hpp"
#include "security/secret_types.hpp"
#include "security/security_scanner.hpp"
