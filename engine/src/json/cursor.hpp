#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A strict pull reader over JSON text (RFC 8259): the caller asks for the
// value it expects next and the cursor checks the grammar as it goes. Values
// the caller does not want are skipped with an explicit stack, nested at most
// kMaxDepth deep, so hostile input cannot exhaust the call stack.
namespace tarvelline::json {

// A JSON failure as users see it: "<description> at line L column C", with
// 1-based line and byte column of the place the reader stopped.
struct JsonError {
    std::string text;
};

class Cursor {
public:
    static constexpr std::size_t kMaxDepth = 128;

    explicit Cursor(std::string_view text) : text_(text) {}

    // Skips white space and gives the next byte, or 0 at the end.
    char peek();
    // Consumes `c` after white space when it comes next.
    bool eat(char c);

    // Each reads one value of its kind after white space; on a mismatch it
    // fails with "invalid type: <what was found>, expected <expected>".
    std::optional<std::string> string(std::string_view expected);
    std::optional<std::uint64_t> unsigned_integer(std::string_view expected, std::uint64_t max);
    // A string or null (nothing inside the optional).
    std::optional<std::optional<std::string>> nullable_string(std::string_view expected);
    // Any value, checked and dropped.
    bool skip_value();

    // Fails unless only white space remains.
    bool expect_end();

    // Records the first failure at the current position; always false.
    bool fail(std::string_view description);
    // Records the first failure at byte offset `at`; always false.
    bool fail_at(std::string_view description, std::size_t at);

    // What the next value is, for "invalid type" descriptions: string "x",
    // integer `5`, floating point `1.5`, boolean `true`, null, map, sequence.
    std::string describe_next();

    const std::optional<JsonError>& error() const { return error_; }
    std::size_t position() const { return pos_; }

private:
    void skip_white_space();
    bool parse_string_at(std::string* out);
    bool parse_number_at(std::string_view* text);
    bool parse_literal(std::string_view word);
    bool skip_scalar();
    bool expect_after_element(bool& more, char close);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::optional<JsonError> error_;
};

}  // namespace tarvelline::json
