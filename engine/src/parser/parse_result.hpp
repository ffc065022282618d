#pragma once
#include <utility>
#include <variant>

#include "parser/symbol.hpp"

namespace tarvelline::parser {

// A value or the ParseError that prevented it.
template <class T>
class ParseResult {
public:
    ParseResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ParseResult(ParseError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const ParseError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, ParseError> state_;
};

}  // namespace tarvelline::parser
