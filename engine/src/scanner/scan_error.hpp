#pragma once
#include <string>
#include <utility>
#include <vector>

#include "model/result.hpp"

namespace tarvelline::scanner {

// The general error of scanning: a message and the chain of causes behind it,
// outermost first. Callers show `message` alone (for example
// "Invalid repository path"); `causes` holds what the system reported.
struct ScanError {
    std::string message;
    std::vector<std::string> causes;

    // The message followed by each cause, joined with ": ".
    std::string full_text() const {
        std::string out = message;
        for (const std::string& c : causes) out += ": " + c;
        return out;
    }
};

// A value or the ScanError that prevented it.
template <class T>
using ScanResult = model::Result<T, ScanError>;

}  // namespace tarvelline::scanner
