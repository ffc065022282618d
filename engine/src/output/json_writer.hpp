#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A pretty JSON writer with one fixed layout: two-space indentation, ": "
// after keys, "{}" and "[]" for empty containers, minimal string escapes with
// lower-case \u00XX, no line feed at the end.
namespace tarvelline::output {

// Appends `text` as a JSON string literal.
void append_json_string(std::string& out, std::string_view text);

// Appends a finite f32 as the shortest digits that read back to the same
// value: plain notation with at least one fractional digit when the decimal
// exponent lies in -6..12 (0.000001 up to below 1e13), else exponent notation
// ("1e-7", "1.5e+13"). NaN and the infinities become null.
void append_json_f32(std::string& out, float value);

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // The key of the next member of the current object.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    // Unsigned integers only: floats go through value_f32, and nothing may
    // reach here by an implicit conversion.
    template <std::unsigned_integral T>
    void value(T number) {
        value_u64(number);
    }
    void value_f32(float number);
    void null();

    // Shorthands for a member: key, then value.
    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

private:
    void value_u64(std::uint64_t number);
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_indent(std::size_t depth);

    std::string& out_;
    // One entry per open container: whether it has an element yet.
    std::vector<bool> has_elements_;
    bool after_key_ = false;
};

}  // namespace tarvelline::output
