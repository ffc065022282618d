/*
 * Compiles a glob pattern into tokens and matches text against them. The pattern is first decoded
 * to code points, with undecodable bytes lifted above Unicode. Compiler turns that sequence into
 * Star, DoubleStar, AnyChar, Char and Class tokens, and keeps bracket sets in a side table that
 * each Class token indexes. classify then normalises the tokens and picks a shape: literals,
 * prefixes and suffixes match by string tests, patterns of single characters and stars by
 * backtracking, and all others by a bit-set simulation over token positions.
 */
#include "glob/glob.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "text/utf8.hpp"


namespace tarvelline::glob {
namespace {

// Adding the raw byte keeps it apart from every code point and lets encode write it back
// unchanged: byte 0xFF becomes 0x1100FF and encodes as 0xFF again.
constexpr char32_t kRawByteBase = 0x110000;  // invalid bytes decode above Unicode
constexpr const char* kErrWildcards = "wildcards are either regular `*` or recursive `**`";
constexpr const char* kErrRecursive = "recursive wildcards must form a single path component";
constexpr const char* kErrRange = "invalid range pattern";
constexpr const char* kErrEscape = "pattern ends with an unfinished escape";

// Decodes the character at s[pos]. Bytes that do not start a well-formed
// sequence decode as themselves, one byte each.
inline char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len) noexcept {
    long cp;
    len = text::unit_at(s, pos, cp);
    // A negative code point from unit_at marks an undecodable byte.
    return cp < 0 ? kRawByteBase + static_cast<unsigned char>(s[pos]) : static_cast<char32_t>(cp);
}

// The inverse of decode_at: real code points are written as UTF-8, lifted bytes as the single byte
// they came from.
void encode(char32_t cp, std::string& out) {
    if (cp >= kRawByteBase) {
        out.push_back(static_cast<char>(cp - kRawByteBase));
    } else {
        text::append_utf8(out, cp);
    }
}

// POSIX bracket classes, ASCII semantics as in git.
constexpr std::array<std::string_view, 12> kPosixNames = {
    "alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print", "punct", "space", "upper", "xdigit",
};

// Bit i of mask selects kPosixNames[i], and values lists the tests in that same order; punct is
// graph without alnum, and space is ' ' plus tab through carriage return. Code points from 0x80
// up, lifted raw bytes included, match no class. Example: a mask with only bit 4 (digit) matches
// '7'.
bool posix_matches(std::uint32_t mask, char32_t c) {
    if (c >= 0x80) return false;
    const auto b = static_cast<unsigned char>(c);
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    const bool digit = b >= '0' && b <= '9';
    const bool alpha = upper || lower;
    const bool space = b == ' ' || (b >= '\t' && b <= '\r');
    const bool cntrl = b < 0x20 || b == 0x7F;
    const bool print = b >= 0x20 && b < 0x7F;
    const bool graph = b > 0x20 && b < 0x7F;
    const bool xdigit = digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
    const bool values[12] = {alpha || digit, alpha,  b == ' ' || b == '\t', cntrl, digit, graph, lower,
                             print,          graph && !(alpha || digit),     space, upper, xdigit};
    for (std::size_t i = 0; i < 12; ++i) {
        if ((mask >> i & 1u) && values[i]) return true;
    }
    return false;
}

// Fills the token and class vectors it references, which belong to the Glob being built; the first
// failure stores its position and message in error and stops run.
struct Compiler {
    const std::vector<char32_t>& chars;
    GlobOptions options;
    std::vector<Glob::Token>& tokens;
    std::vector<Glob::CharClass>& classes;
    GlobError error;

    // Returns false so a caller can record the failure and return in one statement.
    bool fail(std::size_t pos, const char* message) {
        error.pos = pos;
        error.message = message;
        return false;
    }

    // index is meaningful only for Class tokens, where it is the set's position in classes.
    void push(Glob::Op op, char32_t ch = 0, std::uint32_t index = 0) { tokens.push_back({op, ch, index}); }

    bool run() {
        const std::size_t n = chars.size();
        std::size_t i = 0;
        while (i < n) {
            const char32_t c = chars[i];
            if (c == '\\' && options.backslash_escape) {
                // A backslash as the last character has nothing to escape and is an error at its
                // own position.
                if (i + 1 >= n) return fail(i, kErrEscape);
                push(Glob::Op::Char, chars[i + 1]);
                i += 2;
            } else if (c == '?') {
                push(Glob::Op::AnyChar);
                ++i;
            } else if (c == '*') {
                if (!stars(i)) return false;
            } else if (c == '[') {
                if (!(options.extended_brackets ? extended_bracket(i) : plain_bracket(i))) return false;
            } else {
                push(Glob::Op::Char, c);
                ++i;
            }
        }
        return true;
    }

    bool stars(std::size_t& i) {
        const std::size_t n = chars.size();
        const std::size_t old = i;
        while (i < n && chars[i] == '*') ++i;
        const std::size_t count = i - old;
        if (count == 1) {
            push(Glob::Op::Star);
            return true;
        }
        if (count > 2) {
            if (!options.lenient_stars) return fail(old + 2, kErrWildcards);
            push(Glob::Op::Star);
            return true;
        }
        const bool starts_component = old == 0 || chars[old - 1] == '/';
        const bool ends_component = i == n || chars[i] == '/';
        if (starts_component && ends_component) {
            if (i < n) ++i;  // the '/' belongs to the recursive wildcard
            if (tokens.empty() || tokens.back().op != Glob::Op::DoubleStar) push(Glob::Op::DoubleStar);
            return true;
        }
        if (options.lenient_stars) {
            push(Glob::Op::Star);
            return true;
        }
        // The error points at the character after the stars when they start a component (as in
        // "**x"), otherwise at the one before them.
        return fail(starts_component ? i : old - 1, kErrRecursive);
    }

    // '[' set ']' or '[!' set ']'; the first member may be ']'; "a-z" ranges.
    bool plain_bracket(std::size_t& i) {
        const std::size_t n = chars.size();
        std::size_t first;
        bool negated = false;
        // The minimum lengths count '[', an optional '!', one member and ']'. The scan for ']'
        // starts after the first member, so "[]a]" holds ']' and 'a'.
        if (i + 1 < n && chars[i + 1] == '!') {
            negated = true;
            first = i + 2;
            if (i + 4 > n) return fail(i, kErrRange);
        } else {
            first = i + 1;
            if (i + 3 > n) return fail(i, kErrRange);
        }
        std::size_t close = first + 1;
        while (close < n && chars[close] != ']') ++close;
        if (close >= n) return fail(i, kErrRange);
        Glob::CharClass cls;
        cls.negated = negated;
        for (std::size_t j = first; j < close;) {
            // A range needs a character between the '-' and the closing ']', so "[a-]" holds 'a'
            // and '-'. A backslash is an ordinary member here. Example: "[!a-c]" gives one negated
            // set with the range a to c.
            if (j + 2 < close && chars[j + 1] == '-') {
                cls.items.push_back({chars[j], chars[j + 2]});
                j += 3;
            } else {
                cls.items.push_back({chars[j], chars[j]});
                ++j;
            }
        }
        classes.push_back(std::move(cls));
        push(Glob::Op::Class, 0, static_cast<std::uint32_t>(classes.size() - 1));
        i = close + 1;
        return true;
    }

    // The ignore-file brackets: '!' or '^' negates, ']' first is literal,
    // backslash escapes, [:name:] classes.
    bool extended_bracket(std::size_t& i) {
        const std::size_t n = chars.size();
        std::size_t j = i + 1;
        Glob::CharClass cls;
        if (j < n && (chars[j] == '!' || chars[j] == '^')) {
            cls.negated = true;
            ++j;
        }
        // first makes a ']' right after '[' or after the negation a member instead of the end.
        bool first = true;
        while (true) {
            if (j >= n) return fail(i, kErrRange);
            char32_t c = chars[j];
            if (c == ']' && !first) {
                ++j;
                break;
            }
            first = false;
            // A "[:name:]" item sets the bit of name's index in kPosixNames; an unknown name fails
            // at its '[', an unclosed one at the bracket's start.
            if (c == '[' && j + 1 < n && chars[j + 1] == ':') {
                std::size_t k = j + 2;
                while (k + 1 < n && !(chars[k] == ':' && chars[k + 1] == ']')) ++k;
                if (k + 1 >= n) return fail(i, kErrRange);
                std::string name;
                for (std::size_t m = j + 2; m < k; ++m) encode(chars[m], name);
                const auto it = std::find(kPosixNames.begin(), kPosixNames.end(), name);
                if (it == kPosixNames.end()) return fail(j, kErrRange);
                cls.posix |= 1u << static_cast<unsigned>(it - kPosixNames.begin());
                j = k + 2;
                continue;
            }
            // An escaped character is taken literally, so "[\]]" holds ']'.
            if (c == '\\' && options.backslash_escape) {
                if (++j >= n) return fail(i, kErrRange);
                c = chars[j];
            }
            ++j;
            // A '-' followed by ']' starts no range, so "[a-]" holds 'a' and '-'; the upper end of
            // a range may itself be escaped.
            if (j + 1 < n && chars[j] == '-' && chars[j + 1] != ']') {
                char32_t hi = chars[j + 1];
                j += 2;
                if (hi == '\\' && options.backslash_escape) {
                    if (j >= n) return fail(i, kErrRange);
                    hi = chars[j++];
                }
                cls.items.push_back({c, hi});
            } else {
                cls.items.push_back({c, c});
            }
        }
        classes.push_back(std::move(cls));
        push(Glob::Op::Class, 0, static_cast<std::uint32_t>(classes.size() - 1));
        i = j;
        return true;
    }
};

// A small bit set for the automaton; stays on the stack for patterns of up to
// 127 tokens.
class StateSet {
public:
    // Bits round up to 64-bit words, and up to kInline words (256 bits) live inline; with 2 x
    // tokens + 2 states that is 127 tokens. test and set take indexes below the size given here.
    explicit StateSet(std::size_t bits) : words_((bits + 63) / 64) {
        if (words_ > kInline) heap_.assign(words_, 0);
    }
    std::uint64_t* data() { return words_ > kInline ? heap_.data() : inline_.data(); }
    std::size_t words() const { return words_; }
    void clear() { std::fill(data(), data() + words_, 0); }
    bool test(std::size_t i) { return data()[i / 64] >> (i % 64) & 1; }
    void set(std::size_t i) { data()[i / 64] |= std::uint64_t{1} << (i % 64); }
    bool empty() {
        const std::uint64_t* d = data();
        for (std::size_t w = 0; w < words_; ++w) {
            if (d[w]) return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kInline = 4;
    std::size_t words_;
    std::array<std::uint64_t, kInline> inline_{};
    std::vector<std::uint64_t> heap_;
};

}  // namespace

// Decodes the whole pattern first, so every later step sees characters rather than bytes. On
// failure the error goes to *error only when error is non-null and no Glob is returned; on success
// classify runs before the Glob is handed out.
std::optional<Glob> Glob::compile(std::string_view pattern, GlobOptions options, GlobError* error) {
    std::vector<char32_t> chars;
    chars.reserve(pattern.size());
    for (std::size_t pos = 0; pos < pattern.size();) {
        std::size_t len;
        chars.push_back(decode_at(pattern, pos, len));
        pos += len;
    }
    Glob g;
    g.pattern_.assign(pattern);
    g.options_ = options;
    Compiler compiler{chars, options, g.tokens_, g.classes_, {}};
    if (!compiler.run()) {
        if (error) *error = std::move(compiler.error);
        return std::nullopt;
    }
    g.classify();
    return g;
}

std::string Glob::literal_suffix() const {
    if (!text::is_valid_utf8(pattern_)) return {};
    std::size_t k = tokens_.size();
    while (k > 0 && tokens_[k - 1].op == Op::Char) --k;
    std::string out;
    for (; k < tokens_.size(); ++k) encode(tokens_[k].ch, out);
    return out;
}

// Must run before any match: it rewrites tokens_ and sets shape_, the literals and
// leading_double_star_ that every matcher reads.
void Glob::classify() {
    // Normalise: with wildcards that cross '/', "**/" before '*' adds nothing
    // and a final "**" is a plain '*'. Runs of '*' collapse.
    std::vector<Token> t;
    t.reserve(tokens_.size());
    const bool sep = options_.literal_separator;
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        Token tok = tokens_[k];
        const bool last = k + 1 == tokens_.size();
        if (!sep && tok.op == Op::DoubleStar) {
            if (last) tok.op = Op::Star;
            else if (tokens_[k + 1].op == Op::Star) continue;
        }
        if (tok.op == Op::Star && !t.empty() && t.back().op == Op::Star) continue;
        t.push_back(tok);
    }
    tokens_ = std::move(t);
    for (const Token& tok : tokens_) {
        if (tok.op == Op::Char && tok.ch == '/') has_slash_token_ = true;
    }

    shape_ = Shape::General;
    leading_double_star_ = false;
    std::size_t s = 0;
    // A leading DoubleStar with more after it is set aside: the shape is chosen for the rest, and
    // matches retries that rest after each '/'.
    if (!tokens_.empty() && tokens_[0].op == Op::DoubleStar && tokens_.size() > 1) {
        leading_double_star_ = true;
        s = 1;
    }
    const std::size_t n = tokens_.size();
    // The byte-level shapes need a pattern that is valid UTF-8, so that byte
    // comparison agrees with character comparison.
    const bool valid = text::is_valid_utf8(pattern_);
    auto chars_run = [&](std::size_t from) {
        std::size_t k = from;
        while (k < n && tokens_[k].op == Op::Char) ++k;
        return k;
    };
    auto literal = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t k = from; k < to; ++k) encode(tokens_[k].ch, out);
        return out;
    };
    auto is_star = [&](std::size_t k) { return k < n && tokens_[k].op == Op::Star; };
    auto is_final_double = [&](std::size_t k) { return k + 1 == n && tokens_[k].op == Op::DoubleStar; };

    if (valid) {
        const std::size_t a_end = chars_run(s);
        // Shapes by example: "abc" Literal, "ab*" Prefix, "*.rs" Suffix, "*ab*" Contains (only
        // without the separator rule, since it tests a bare substring), "a*b" PrefixSuffix.
        if (a_end == n) {
            shape_ = Shape::Literal;
            lit_a_ = literal(s, n);
        } else if (a_end > s && a_end + 1 == n && (is_star(a_end) || is_final_double(a_end))) {
            shape_ = Shape::Prefix;
            lit_a_ = literal(s, a_end);
        } else if (a_end == s && is_star(s)) {
            const std::size_t b_end = chars_run(s + 1);
            if (b_end == n && b_end > s + 1) {
                shape_ = Shape::Suffix;
                lit_a_ = literal(s + 1, n);
            } else if (!sep && b_end > s + 1 && b_end + 1 == n && is_star(b_end)) {
                shape_ = Shape::Contains;
                lit_a_ = literal(s + 1, b_end);
            }
        } else if (a_end > s && is_star(a_end)) {
            const std::size_t b_end = chars_run(a_end + 1);
            if (b_end == n && b_end > a_end + 1) {
                shape_ = Shape::PrefixSuffix;
                lit_a_ = literal(s, a_end);
                lit_b_ = literal(a_end + 1, n);
            }
        }
    }
    if (shape_ == Shape::General) {
        const bool simple = std::all_of(tokens_.begin() + static_cast<std::ptrdiff_t>(s), tokens_.end(),
                                        [](const Token& tok) { return tok.op != Op::DoubleStar; });
        // Without a DoubleStar the backtracking matcher suffices, unless the separator rule meets
        // a pattern holding a literal '/'.
        if (simple && (!sep || !has_slash_token_)) shape_ = Shape::StarSegments;
    }
    // The automaton runs over all tokens, the leading DoubleStar included.
    if (shape_ == Shape::General) leading_double_star_ = false;
    // slash_lit_ serves the substring tests in matches.
    if (leading_double_star_) slash_lit_ = "/" + lit_a_;
}

Glob::NameForm Glob::name_form() const {
    using Kind = NameForm::Kind;
    const std::string_view lit = lit_a_;
    auto no_slash = [](std::string_view s) { return s.find('/') == std::string_view::npos; };
    if (shape_ == Shape::Literal && !leading_double_star_) return {Kind::Exact, lit};
    if (options_.literal_separator) return {};
    if (shape_ == Shape::Literal && no_slash(lit)) return {Kind::LastComponent, lit};
    if (shape_ == Shape::Prefix && lit.size() > 1 && lit.back() == '/' && no_slash(lit.substr(0, lit.size() - 1))) {
        return {leading_double_star_ ? Kind::AnyDir : Kind::FirstDir, lit.substr(0, lit.size() - 1)};
    }
    if (shape_ == Shape::Suffix && !leading_double_star_ && lit.size() > 1 && lit.front() == '.' &&
        no_slash(lit.substr(lit.rfind('.')))) {
        return {Kind::Suffix, lit};
    }
    return {};
}

// Under literal_separator a '/' is matched only by a literal '/'. A class hits when a named class
// or any range holds c, and negation flips that, so "[!a-c]" rejects 'b'. Star and DoubleStar fall
// to the default and never match here.
bool Glob::single_matches(const Token& t, char32_t c) const {
    if (options_.literal_separator && c == '/' && t.op != Op::Char) return false;
    switch (t.op) {
        case Op::Char: return c == t.ch;
        case Op::AnyChar: return true;
        case Op::Class: {
            const CharClass& cls = classes_[t.index];
            bool hit = cls.posix != 0 && posix_matches(cls.posix, c);
            for (std::size_t k = 0; !hit && k < cls.items.size(); ++k) {
                hit = cls.items[k].lo <= c && c <= cls.items[k].hi;
            }
            return hit != cls.negated;
        }
        default: return false;
    }
}

bool Glob::matches(std::string_view text) const {
    if (shape_ == Shape::General) return match_automaton(text);
    const std::size_t first = leading_double_star_ ? 1 : 0;
    if (match_tokens_from(first, text)) return true;
    if (!leading_double_star_) return false;
    // "**/name" and "**/dir/..." reduce to substring tests on '/' + literal.
    if (shape_ == Shape::Literal) return text.ends_with(slash_lit_);
    // The substring test ignores what follows the literal, so with the separator rule it fits only
    // when a final DoubleStar may take anything; otherwise the loop below tries each start.
    if (shape_ == Shape::Prefix && (!options_.literal_separator || tokens_.back().op == Op::DoubleStar)) {
        return text.find(slash_lit_) != std::string_view::npos;
    }
    // "**/" matches nothing or whole leading components.
    for (std::size_t pos = text.find('/'); pos != std::string_view::npos; pos = text.find('/', pos + 1)) {
        if (match_tokens_from(first, text.substr(pos + 1))) return true;
    }
    return false;
}

// first is used only by StarSegments; the other shapes test the literals classify stored.
bool Glob::match_tokens_from(std::size_t first, std::string_view text) const {
    const bool sep = options_.literal_separator;
    auto no_slash = [](std::string_view s) { return s.find('/') == std::string_view::npos; };
    switch (shape_) {
        case Shape::Literal: return text == lit_a_;
        case Shape::Prefix: {
            if (!text.starts_with(lit_a_)) return false;
            // A final "**" crosses '/', a final '*' only without the separator rule.
            return !sep || tokens_.back().op == Op::DoubleStar || no_slash(text.substr(lit_a_.size()));
        }
        case Shape::Suffix:
            return text.ends_with(lit_a_) && (!sep || no_slash(text.substr(0, text.size() - lit_a_.size())));
        case Shape::Contains: return text.find(lit_a_) != std::string_view::npos;
        case Shape::PrefixSuffix:
            // The length check keeps prefix and suffix from overlapping: "ab*ba" does not match
            // "aba".
            return text.size() >= lit_a_.size() + lit_b_.size() && text.starts_with(lit_a_) &&
                   text.ends_with(lit_b_) &&
                   (!sep || no_slash(text.substr(lit_a_.size(), text.size() - lit_a_.size() - lit_b_.size())));
        case Shape::StarSegments: return match_star_segments(first, text);
        case Shape::General: return match_automaton(text);
    }
    return false;
}

// Wildcard matching for single-character tokens and '*': on a mismatch only
// the most recent '*' needs to absorb one more character, which keeps the
// work linear in practice and O(tokens x text) at worst.
bool Glob::match_star_segments(std::size_t first, std::string_view text) const {
    // Here, with the separator rule, the pattern holds no '/', and nothing in it matches one.
    if (options_.literal_separator && text.find('/') != std::string_view::npos) return false;
    const std::size_t n = text.size();
    const std::size_t t_count = tokens_.size();
    // ti and pos walk pattern and text; star_ti and star_pos hold the latest Star and where its
    // match ends, SIZE_MAX meaning none yet. Example "*a?" on "aab": 'a' and '?' take "aa", the
    // 'b' finds no token left, so the star takes one 'a' and the tail retries from index 1,
    // matching "ab".
    std::size_t ti = first, pos = 0;
    std::size_t star_ti = SIZE_MAX, star_pos = 0;
    while (pos < n) {
        if (ti < t_count) {
            const Token& tok = tokens_[ti];
            if (tok.op == Op::Star) {
                star_ti = ti++;
                star_pos = pos;
                continue;
            }
            std::size_t len;
            const char32_t c = decode_at(text, pos, len);
            if (single_matches(tok, c)) {
                pos += len;
                ++ti;
                continue;
            }
        }
        // With no star to stretch, the mismatch is final.
        if (star_ti == SIZE_MAX) return false;
        std::size_t len;
        // The star grows by one whole character, so a multi-byte character is never split.
        decode_at(text, star_pos, len);
        star_pos += len;
        pos = star_pos;
        ti = star_ti + 1;
    }
    while (ti < t_count && tokens_[ti].op == Op::Star) ++ti;
    return ti == t_count;
}

// General case: a set-of-states simulation. State k (0..T) waits before token
// k; state T+1+k is "inside" the recursive wildcard at k, which may only hand
// over to k+1 right after a '/'.
bool Glob::match_automaton(std::string_view text) const {
    const std::size_t t_count = tokens_.size();
    // States 0..T plus the inside states T+1+k for each k below T fit in 2T+2 bits.
    const std::size_t bits = 2 * t_count + 2;
    const bool sep = options_.literal_separator;
    StateSet cur(bits), next(bits);

    // Wildcards may match nothing, so a live state before one also enables the next; going up in k
    // carries this through runs of wildcards in one pass.
    auto close = [&](StateSet& s) {
        for (std::size_t k = 0; k < t_count; ++k) {
            if (s.test(k) && (tokens_[k].op == Op::Star || tokens_[k].op == Op::DoubleStar)) s.set(k + 1);
        }
    };
    cur.set(0);
    close(cur);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len;
        const char32_t c = decode_at(text, pos, len);
        pos += len;
        next.clear();
        std::uint64_t* words = cur.data();
        for (std::size_t w = 0; w < cur.words(); ++w) {
            for (std::uint64_t bitsw = words[w]; bitsw; bitsw &= bitsw - 1) {
                const std::size_t state = w * 64 + static_cast<std::size_t>(std::countr_zero(bitsw));
                if (state > t_count) {  // inside a recursive wildcard
                    const std::size_t k = state - t_count - 1;
                    next.set(state);
                    if (c == '/') next.set(k + 1);
                    continue;
                }
                // The accept state has nothing left to consume, so it dies on any further
                // character.
                if (state == t_count) continue;
                const Token& tok = tokens_[state];
                switch (tok.op) {
                    case Op::Star:
                        if (!(sep && c == '/')) next.set(state);
                        break;
                    case Op::DoubleStar:
                        // A final DoubleStar takes any rest, '/' included. Otherwise the character
                        // enters the inside state, and a '/' may also finish the wildcard at once.
                        if (state + 1 == t_count) {
                            next.set(state);
                        } else {
                            next.set(t_count + 1 + state);
                            if (c == '/') next.set(state + 1);
                        }
                        break;
                    default:
                        if (single_matches(tok, c)) next.set(state + 1);
                        break;
                }
            }
        }
        close(next);
        // With no live state no later character can revive one, so the text cannot match.
        if (next.empty()) return false;
        std::swap(cur, next);
    }
    // The text matches only when the state past the last token is live after its last character.
    return cur.test(t_count);
}

}  // namespace tarvelline::glob
