#include "system/os_error.hpp"

#include <string.h>

namespace tarvelline::system {
namespace {

// strerror_r in its GNU form may return a static text instead of filling the buffer.
[[maybe_unused]] const char* description(char* (*)(int, char*, size_t), int err, char* buffer, size_t size) {
    return ::strerror_r(err, buffer, size);
}
[[maybe_unused]] const char* description(int (*)(int, char*, size_t), int err, char* buffer, size_t size) {
    return ::strerror_r(err, buffer, size) == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string os_error_text(int error_number) {
    char buffer[256] = {0};
    const char* text = description(&::strerror_r, error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace tarvelline::system
