#include "index/cargo_manifest.hpp"

#include <algorithm>

namespace tarvelline::index {
namespace {

bool is_bare_key_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The arrays of tables that declare crate targets.
bool is_target_table(std::string_view name) {
    return name == "bin" || name == "test" || name == "example" || name == "bench";
}

// One pass over the text; `pos_` only moves forward, so the work is linear.
class ManifestReader {
public:
    explicit ManifestReader(std::string_view text)
        : text_(text.substr(0, std::min(text.size(), kCargoManifestLimit))) {}

    CargoManifest read() {
        while (!done()) {
            skip_blanks();
            if (done()) break;
            const char c = text_[pos_];
            if (c == '[') {
                header();
            } else if (c != '\n' && c != '\r' && c != '#') {
                key_value();
            }
            skip_line();
        }
        return std::move(out_);
    }

private:
    bool done() const { return pos_ >= text_.size(); }
    bool at(char c) const { return !done() && text_[pos_] == c; }
    bool at(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

    void skip_blanks() {
        while (!done() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }

    void skip_line() {
        const std::size_t feed = text_.find('\n', pos_);
        pos_ = feed == std::string_view::npos ? text_.size() : feed + 1;
    }

    // Blanks, line ends and comments, as arrays allow between their values.
    void skip_space_in_array() {
        while (!done()) {
            const char c = text_[pos_];
            if (c == '#') {
                const std::size_t feed = text_.find('\n', pos_);
                pos_ = feed == std::string_view::npos ? text_.size() : feed;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // Past the closing `delimiter` of a multi-line string, escapes skipped in basic ones.
    void skip_multi_line_string(std::string_view delimiter, bool escapes) {
        pos_ += delimiter.size();
        while (!done() && !at(delimiter)) pos_ += (escapes && text_[pos_] == '\\') ? 2 : 1;
        pos_ = std::min(text_.size(), pos_ + delimiter.size());
    }

    // A string value at a quote. Multi-line strings are skipped and count as
    // absent, as do unclosed, overlong or oddly escaped ones.
    std::optional<std::string> string_value() {
        const char quote = text_[pos_];
        const bool basic = quote == '"';
        if (at(basic ? std::string_view("\"\"\"") : std::string_view("'''"))) {
            skip_multi_line_string(basic ? "\"\"\"" : "'''", basic);
            return std::nullopt;
        }
        ++pos_;
        std::string value;
        bool usable = true;
        while (!done() && text_[pos_] != quote && text_[pos_] != '\n') {
            char c = text_[pos_++];
            if (basic && c == '\\') {
                if (done()) break;
                c = text_[pos_++];
                if (c != '"' && c != '\\') usable = false;
            }
            if (value.size() < kCargoStringLimit) value += c;
            else usable = false;
        }
        if (!at(quote)) return std::nullopt;  // unclosed on its line
        ++pos_;
        if (!usable) return std::nullopt;
        return value;
    }

    // One key, bare or quoted, dotted parts joined by ".", blanks around the
    // dots dropped; it ends before `stop`. Nothing when the text is no key.
    std::optional<std::string> dotted_key(char stop) {
        std::string key;
        while (true) {
            skip_blanks();
            if (done()) return std::nullopt;
            if (at('"') || at('\'')) {
                if (at("\"\"\"") || at("'''")) return std::nullopt;
                const auto part = string_value();
                if (!part) return std::nullopt;
                key += *part;
            } else {
                const std::size_t start = pos_;
                while (!done() && is_bare_key_byte(text_[pos_])) ++pos_;
                if (pos_ == start) return std::nullopt;
                key.append(text_.substr(start, pos_ - start));
            }
            skip_blanks();
            if (at(stop)) return key;
            if (!at('.')) return std::nullopt;
            ++pos_;
            key += '.';
        }
    }

    void header() {
        in_table_array_ = at("[[");
        pos_ += in_table_array_ ? 2 : 1;
        const std::optional<std::string> name = dotted_key(']');
        table_ = name.value_or(std::string());
        if (!name) in_table_array_ = true;  // an unreadable header: nothing below it is read
        if (!in_table_array_) note_workspace(table_);
    }

    void note_workspace(std::string_view key) {
        if (key == "workspace" || key.starts_with("workspace.")) out_.workspace = true;
    }

    void key_value() {
        const std::optional<std::string> key = dotted_key('=');
        if (!key) return;
        ++pos_;  // the '='
        skip_blanks();
        if (done()) return;
        // Under an array of tables only a target's path is read, but values
        // are still skipped whole, so that the lines of a multi-line one are
        // not read.
        if (in_table_array_ && *key == "path" && is_target_table(table_) && (at('"') || at('\''))) {
            std::optional<std::string> value = string_value();
            if (value && out_.target_paths.size() < kCargoMemberLimit) out_.target_paths.push_back(std::move(*value));
            return;
        }
        std::string full;
        if (!in_table_array_) {
            full = table_.empty() ? *key : table_ + "." + *key;
            note_workspace(full);
        }
        if (full == "workspace.members") {
            if (at('[')) array(&out_.members);
            return;
        }
        std::optional<std::string>* wanted = nullptr;
        if (full == "package.name") wanted = &out_.package_name;
        else if (full == "lib.name") wanted = &out_.lib_name;
        else if (full == "lib.path") wanted = &out_.lib_path;
        if (at('"') || at('\'')) {
            std::optional<std::string> value = string_value();
            if (wanted) *wanted = std::move(value);
        } else if (at('[') || at('{')) {
            array(nullptr);
        }
    }

    // An array or inline table at its opening bracket, over any number of
    // lines and nested to any depth (counted, not recursed), up to its close.
    // The strings directly inside an array go to `strings`, when given.
    void array(std::vector<std::string>* strings) {
        std::size_t depth = 0;
        while (!done()) {
            skip_space_in_array();
            if (done()) return;
            const char c = text_[pos_];
            if (c == '[' || c == '{') {
                ++depth;
                ++pos_;
            } else if (c == ']' || c == '}') {
                ++pos_;
                if (--depth == 0) return;
            } else if (c == '"' || c == '\'') {
                std::optional<std::string> value = string_value();
                if (strings && depth == 1 && value && strings->size() < kCargoMemberLimit) {
                    strings->push_back(std::move(*value));
                }
            } else {
                ++pos_;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string table_;            // the current table's dotted name, "" at the top
    bool in_table_array_ = false;  // under [[...]], whose keys are not read but a target's path
    CargoManifest out_;
};

}  // namespace

CargoManifest read_cargo_manifest(std::string_view text) { return ManifestReader(text).read(); }

}  // namespace tarvelline::index
