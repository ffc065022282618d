/*
 * Finds, for given line numbers, the name that owns the innermost enclosing Rust block, in one
 * forward pass over the text. rust_block_owners feeds each code byte, as masked by
 * compression::CodeBytes, into a header buffer that resets at ";", "{" and "}". At each "{",
 * owner_of reads that header by stripping attributes, visibility and qualifiers with take_word and
 * skip_group, then takes the type after `impl ... for`, or the name after impl, trait or mod,
 * through type_name. A stack of owners follows the braces, and each requested line is answered
 * from that stack before its own bytes are read.
 */
#include "index/rust_block_owners.hpp"

#include <algorithm>

#include "compression/comment_lines.hpp"
#include "text/ascii_bytes.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

// Caps the header buffer so that a long run of code with no ";" or brace cannot grow it without
// bound; later bytes are dropped, so a longer header is read cut short.
constexpr std::size_t kHeaderBytes = 512;

// `text` without a leading keyword `word` (followed by no name byte), or nothing.
bool take_word(std::string_view& text, std::string_view word) {
    // The name-byte check keeps "impl" from matching the start of "implement"; the white space
    // after the word is dropped so the next test sees the next token.
    if (!text.starts_with(word) || (text.size() > word.size() && text::is_name_byte(text[word.size()]))) return false;
    text = text::trim_start_white_space(text.substr(word.size()));
    return true;
}

// `text` past a balanced group that opens it with `open` (nothing happens otherwise).
void skip_group(std::string_view& text, char open, char close) {
    if (text.empty() || text.front() != open) return;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        if (text[i] == close && --depth == 0) {
            text = text::trim_start_white_space(text.substr(i + 1));
            return;
        }
    }
    // An unclosed group empties the text, so the header then yields no owner.
    text = {};
}

// The last segment of the type path at the start of `text`: `a::B<T>` gives B.
std::string_view type_name(std::string_view text) {
    while (!text.empty() && (text.front() == '&' || text.front() == '*')) text = text::trim_start_white_space(text.substr(1));
    // The `||` takes at most one of these words, so `&mut T` and `dyn Tr` reach the path.
    take_word(text, "mut") || take_word(text, "const") || take_word(text, "dyn");
    std::string_view last;
    // For "a::B<T>": first "a", then past "::" comes "B", and "<" ends the loop, giving B.
    while (!text.empty() && text::is_name_byte(text.front())) {
        std::size_t n = 0;
        while (n < text.size() && text::is_name_byte(text[n])) ++n;
        last = text.substr(0, n);
        text = text.substr(n);
        if (!text.starts_with("::")) break;
        text = text.substr(2);
    }
    return last;
}

// The owner name a block header gives, or empty.
std::string_view owner_of(std::string_view header) {
    header = text::trim_white_space(header);
    // Skips each outer "#[...]" and inner "#![...]" attribute in turn, however many precede the
    // item.
    while (header.starts_with("#")) {  // attributes
        header = text::trim_start_white_space(header.substr(1));
        if (header.starts_with("!")) header = text::trim_start_white_space(header.substr(1));
        skip_group(header, '[', ']');
    }
    // Drops a visibility such as `pub(crate)` along with its group.
    if (take_word(header, "pub")) skip_group(header, '(', ')');
    take_word(header, "default");
    take_word(header, "unsafe");
    if (take_word(header, "impl")) {
        skip_group(header, '<', '>');
        // `impl Trait for Type`: the type, after a " for " outside generic arguments.
        int depth = 0;
        // The bound `i + 4 < size` keeps `header[i + 4]` in range. For "Display for Foo<T>", the
        // space before "for" is at depth 0 and "for" is followed by a space, so the type read is
        // Foo.
        for (std::size_t i = 0; i + 4 < header.size(); ++i) {
            const char c = header[i];
            if (c == '<') ++depth;
            if (c == '>' && depth > 0) --depth;
            if (depth == 0 && !text::is_name_byte(c) && header.substr(i + 1).starts_with("for") &&
                !text::is_name_byte(header[i + 4])) {
                return type_name(text::trim_start_white_space(header.substr(i + 4)));
            }
        }
        // No " for " at depth 0 means an inherent impl, whose type comes first.
        return type_name(header);
    }
    take_word(header, "auto");
    // Reached after an optional "auto", so `auto trait X` also gives X.
    if (take_word(header, "trait") || take_word(header, "mod")) return type_name(header);
    return {};
}

}  // namespace

std::vector<std::string> rust_block_owners(const std::vector<std::string_view>& text,
                                           std::span<const std::uint32_t> lines) {
    // `out` stays in input order, while `order` lists input indices by ascending line so a single
    // pass can answer all of them, duplicates included.
    std::vector<std::string> out(lines.size());
    std::vector<std::uint32_t> order(lines.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return lines[a] < lines[b]; });

    compression::CodeBytes code(compression::CommentDialect::Rust);
    std::vector<std::string> owners;  // the open blocks' owners, innermost last ("" for none)
    std::string header;
    std::size_t next = 0;
    for (std::size_t n = 1; n <= text.size() && next < order.size(); ++n) {
        // The answer comes before line n's bytes are read, so `impl X {` on line n does not count
        // as inside X, and a line that closes a block with "}" still does. Line numbers of 0 or
        // past the text keep an empty answer.
        for (; next < order.size() && lines[order[next]] <= n; ++next) {
            if (lines[order[next]] != n) continue;
            // Blocks with no owner, such as function bodies, are passed over: a line in a fn
            // inside `impl X` gets X.
            for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
                if (!it->empty()) {
                    out[order[next]] = *it;
                    break;
                }
            }
        }
        const std::string_view line = text[n - 1];
        const std::vector<bool>& mask = code.next(line);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (!mask[i]) continue;
            const char c = line[i];
            if (c == '{') {
                // An empty owner is pushed too, so that each "}" pops the entry of its own "{".
                owners.emplace_back(owner_of(header));
                header.clear();
            } else if (c == '}') {
                // The guard keeps a stray "}" from popping an empty stack.
                if (!owners.empty()) owners.pop_back();
                header.clear();
            } else if (c == ';') {
                header.clear();
            } else if (header.size() < kHeaderBytes) {
                header.push_back(c);
            }
        }
        // A line break becomes a space, so words on consecutive lines stay apart in the header.
        if (header.size() < kHeaderBytes) header.push_back(' ');
    }
    return out;
}

}  // namespace tarvelline::index
