#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarvelline::git {

// The one error value of the git integration. `message()` is the text users see.
struct GitError {
    enum class Kind : std::uint8_t { NotARepository, CommandFailed, Parse };

    Kind kind = Kind::CommandFailed;
    std::string detail;  // shown unchanged: never trimmed, so git's final newline stays

    static GitError not_a_repository() { return {Kind::NotARepository, {}}; }
    static GitError command_failed(std::string text) { return {Kind::CommandFailed, std::move(text)}; }
    static GitError parse(std::string text) { return {Kind::Parse, std::move(text)}; }

    // "Not a git repository", "Git command failed: <detail>" or "Parse error: <detail>".
    std::string message() const;

    friend bool operator==(const GitError&, const GitError&) = default;
};

// A value or a GitError; failures never travel as exceptions.
template <class T>
class GitResult {
public:
    GitResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    GitResult(GitError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const GitError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, GitError> state_;
};

}  // namespace tarvelline::git
