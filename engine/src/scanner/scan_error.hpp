#pragma once
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

// A value or the ScanError that prevented it; failures never travel as exceptions.
template <class T>
class ScanResult {
public:
    ScanResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ScanResult(ScanError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const ScanError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, ScanError> state_;
};

}  // namespace tarvelline::scanner
