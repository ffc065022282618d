#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/result.hpp"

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

// A value or a GitError.
template <class T>
using GitResult = model::Result<T, GitError>;

}  // namespace tarvelline::git
