#pragma once
#include <string>

namespace tarvelline::system {

// The text users see for an operating-system error number:
// "<system description> (os error N)", for example
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace tarvelline::system
