#include "index/import_extraction.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>

#include "index/patterns.hpp"
#include "system/fork_guard.hpp"
#include "text/ascii_bytes.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

// What a JavaScript or TypeScript statement that a line pattern matches may bind to its module.
enum class Binds {
    Nothing,
    ImportClause,  // "import d, * as ns from 'm'"
    Require,       // "const u = require('m')"
};

struct LinePattern {
    const re2::RE2& regex;
    bool may_be_external;  // a property of the pattern: only JavaScript and Go sources can name a package
    Binds binds = Binds::Nothing;
};

// How a language's statements are read beyond the match on their first line.
enum class Statements {
    OneLine,  // JavaScript, TypeScript and Java: each pattern's group is a source
    Python,   // "import a, b": one record each; "from m import (x, y)": m, with x and y as items
    Rust,     // a use tree, "pub" or not, up to its ";" on any line: one record per path
    Go,       // a single import, or each path of a grouped block
};

// What one language searches for. Every line pattern contains one of the
// `needles` literally, so only the lines that hold a needle are searched.
constexpr std::size_t kMaxLinePatterns = 5;
constexpr std::size_t kMaxNeedles = 3;
struct LanguagePlan {
    std::array<const LinePattern*, kMaxLinePatterns> patterns{};
    std::array<std::string_view, kMaxNeedles> needles{};
    bool javascript = false;  // deduplicated sources and the whole-text passes
    Statements statements = Statements::OneLine;
};

// Bounds on one statement that spans lines, so that an unclosed or hostile
// one can neither swallow the file nor multiply it.
constexpr std::size_t kStatementLimit = 64 * 1024;   // bytes of one use tree or name list
constexpr std::size_t kUseTreeDepth = 64;            // nested braces of one use tree
constexpr std::size_t kUseTreeOutput = 1024 * 1024;  // bytes of the paths of one use tree

std::string_view view_of(const re2::StringPiece& piece) { return {piece.data(), piece.size()}; }

bool is_external_source(std::string_view source, bool may_be_external) {
    if (!may_be_external || source.empty()) return false;
    if (source.front() == '.' || source.front() == '/') return false;
    return !source.starts_with("src/");
}

Import make_import(std::string_view source, std::uint32_t line, bool may_be_external) {
    Import record;
    record.source.assign(source);
    record.span.start_line = line;
    record.span.end_line = line;
    record.is_external = is_external_source(source, may_be_external);
    return record;
}

// `text` up to the first of the bytes `stops`.
std::string_view cut_at(std::string_view text, std::string_view stops) {
    return text.substr(0, std::min(text.find_first_of(stops), text.size()));
}

// The lines of `text` (split at "\n"), each cut at `comment`, joined by blanks.
std::string without_comments(std::string_view text, std::string_view comment) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) feed = text.size();
        const std::string_view line = text.substr(start, feed - start);
        out.append(line.substr(0, std::min(line.find(comment), line.size())));
        out += ' ';
        start = feed + 1;
    }
    return out;
}

// The next position at or after `from` that holds one byte. A pass asks with
// growing `from`, so each search resumes where the last one ended.
class NextByte {
public:
    explicit NextByte(char byte) : byte_(byte) {}

    std::size_t at_or_after(std::string_view text, std::size_t from) {
        if (!searched_ || (found_ != std::string_view::npos && found_ < from)) {
            searched_ = true;
            found_ = text.find(byte_, from);
        }
        return found_;
    }

private:
    char byte_;
    bool searched_ = false;
    std::size_t found_ = std::string_view::npos;
};

// One part of a Python name list: the name imported and, after "as", the
// name it is bound to (empty when none is written).
struct PythonName {
    std::string name;
    std::string alias;
};

// The words of each comma-separated part of `list`, in order.
std::vector<std::vector<std::string_view>> words_of_parts(std::string_view list) {
    std::vector<std::vector<std::string_view>> parts;
    std::size_t part = 0;
    while (part <= list.size()) {
        std::size_t comma = list.find(',', part);
        if (comma == std::string_view::npos) comma = list.size();
        parts.push_back(text::split_white_space(list.substr(part, comma - part)));
        part = comma + 1;
    }
    return parts;
}

// The names of a Python name list ("a as b, c", or the inside of a
// parenthesised list over several lines): the first word of each
// comma-separated part, with the word after an "as", comments and
// continuation backslashes left out, "*" skipped.
std::vector<PythonName> python_names(std::string_view list) {
    std::string joined = without_comments(list, "#");
    std::replace(joined.begin(), joined.end(), '\\', ' ');
    std::vector<PythonName> names;
    for (const std::vector<std::string_view>& words : words_of_parts(joined)) {
        if (words.empty()) continue;
        std::string_view name = words.front();
        if (name.starts_with('(')) name.remove_prefix(1);
        if (name.ends_with(')')) name.remove_suffix(1);
        std::string_view alias;
        if (words.size() >= 3 && words[1] == "as") {
            alias = words[2];
            if (alias.ends_with(')')) alias.remove_suffix(1);
        }
        if (!name.empty() && name != "*") names.push_back({std::string(name), std::string(alias)});
    }
    return names;
}

bool is_js_name_byte(char c) { return text::is_name_byte(c) || c == '$'; }

// The names an ES import clause (the text between "import" and "from")
// binds to the whole module: d in "d", ns in "* as ns", both in "d, * as ns"
// and d in "d, { a, b }". Nothing for named imports alone, "type" imports, or
// a clause of any other shape.
std::vector<std::string_view> js_clause_module_names(std::string_view clause) {
    std::size_t pos = 0;
    const auto skip_blanks = [&] {
        while (pos < clause.size() && text::is_ascii_white_space(clause[pos])) ++pos;
    };
    const auto name = [&] {
        const std::size_t start = pos;
        while (pos < clause.size() && is_js_name_byte(clause[pos])) ++pos;
        return clause.substr(start, pos - start);
    };
    // "* as ns" up to the clause's end.
    const auto namespace_name = [&]() -> std::string_view {
        ++pos;
        skip_blanks();
        if (clause.substr(pos, 2) != "as") return {};
        pos += 2;
        const std::size_t before = pos;
        skip_blanks();
        if (pos == before) return {};
        const std::string_view ns = name();
        skip_blanks();
        return pos == clause.size() ? ns : std::string_view();
    };
    std::vector<std::string_view> names;
    skip_blanks();
    if (pos < clause.size() && clause[pos] == '*') {
        if (const std::string_view ns = namespace_name(); !ns.empty()) names.push_back(ns);
        return names;
    }
    const std::string_view first = name();
    skip_blanks();
    if (first.empty() || (first == "type" && pos < clause.size())) return {};
    names.push_back(first);
    if (pos == clause.size()) return names;
    if (clause[pos] != ',') return {};
    ++pos;
    skip_blanks();
    if (pos < clause.size() && clause[pos] == '*') {
        const std::string_view ns = namespace_name();
        if (ns.empty()) return {};
        names.push_back(ns);
        return names;
    }
    const std::string_view rest = text::trim_end_white_space(clause.substr(pos));
    return rest.starts_with('{') && rest.ends_with('}') ? names : std::vector<std::string_view>{};
}

// One name a named import or a destructuring takes from its module, and the
// name it binds it to.
struct NamedImport {
    std::string imported;
    std::string local;
};

bool is_js_name(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), is_js_name_byte);
}

// The names of a list of named imports, the inside of "{ a, b as c }"
// (`rename` "as") or of a destructuring "{ a, b: c }" (`rename` ":"), over
// several lines and with line comments, each part a name, a name and its
// new name, or else left out: TypeScript's "type a", "default", string
// names, defaults ("a = 1") and rest elements.
std::vector<NamedImport> js_named_list(std::string_view inside, std::string_view rename) {
    std::string joined = without_comments(inside, "//");
    if (rename == ":") {
        // "b: c" splits as "b", ":", "c".
        for (std::size_t at = joined.find(':'); at != std::string::npos; at = joined.find(':', at + 3)) {
            joined.replace(at, 1, " : ");
        }
    }
    std::vector<NamedImport> names;
    for (const std::vector<std::string_view>& words : words_of_parts(joined)) {
        std::string_view imported;
        std::string_view local;
        if (words.size() == 1) {
            imported = local = words[0];
        } else if (words.size() == 3 && words[1] == rename) {
            imported = words[0];
            local = words[2];
        }
        if (!is_js_name(imported) || !is_js_name(local) || imported == "default") continue;
        names.push_back({std::string(imported), std::string(local)});
    }
    return names;
}

// The names an ES import clause (as js_clause_module_names reads it) takes
// by name: those of its braces, "{ a, b as c }", alone or after a default
// name. Nothing for a type-only import or a clause of any other shape.
std::vector<NamedImport> js_clause_named_imports(std::string_view clause) {
    clause = text::trim_white_space(clause);
    if (!clause.ends_with('}')) return {};
    const std::size_t open = clause.find('{');
    if (open == std::string_view::npos) return {};
    std::string_view head = text::trim_end_white_space(clause.substr(0, open));
    if (!head.empty()) {
        if (!head.ends_with(',')) return {};
        head = text::trim_end_white_space(head.substr(0, head.size() - 1));
        if (!is_js_name(head)) return {};
    }
    return js_named_list(clause.substr(open + 1, clause.size() - open - 2), "as");
}

// What a "require('m')" whose source starts at `source` (a view into
// `line`) is assigned to: the text before "= require(", blanks anywhere
// between, when nothing but the end of the statement or a comment follows.
std::optional<std::string_view> js_require_target(std::string_view line, std::string_view source) {
    const std::size_t source_at = static_cast<std::size_t>(source.data() - line.data());
    // After: the closing quote and parenthesis, then ";", ",", a comment or the line's end.
    std::size_t after = source_at + source.size() + 1;
    while (after < line.size() && text::is_ascii_white_space(line[after])) ++after;
    if (after >= line.size() || line[after] != ')') return std::nullopt;
    ++after;
    while (after < line.size() && text::is_ascii_white_space(line[after])) ++after;
    const std::string_view rest = line.substr(std::min(after, line.size()));
    if (!rest.empty() && rest.front() != ';' && rest.front() != ',' && !rest.starts_with("//")) return std::nullopt;
    std::string_view head = line.substr(0, source_at == 0 ? 0 : source_at - 1);
    head = text::trim_end_white_space(head);
    if (!head.ends_with('(')) return std::nullopt;
    head = text::trim_end_white_space(head.substr(0, head.size() - 1));
    if (!head.ends_with("require")) return std::nullopt;
    head = text::trim_end_white_space(head.substr(0, head.size() - 7));
    if (!head.ends_with('=')) return std::nullopt;
    return text::trim_end_white_space(head.substr(0, head.size() - 1));
}

// Whether an assignment whose target follows `before` declares it or starts
// its statement: after var, let, const, import, a comma, a semicolon or
// nothing.
bool starts_declaration(std::string_view before) {
    before = text::trim_end_white_space(before);
    if (before.empty() || before.ends_with(',') || before.ends_with(';')) return true;
    for (const std::string_view keyword : {"const", "let", "var", "import"}) {
        if (before.ends_with(keyword) &&
            (before.size() == keyword.size() || !is_js_name_byte(before[before.size() - keyword.size() - 1]))) {
            return true;
        }
    }
    return false;
}

// The name that a "require('m')" whose source starts at `source` (a view
// into `line`) is assigned to: "const u = require('m')" (also with var, let,
// import, after a comma or a semicolon, or at the line's start), when nothing
// but the end of the statement or a comment follows. Empty otherwise.
std::string_view js_required_name(std::string_view line, std::string_view source) {
    const std::optional<std::string_view> target = js_require_target(line, source);
    if (!target) return {};
    std::size_t start = target->size();
    while (start > 0 && is_js_name_byte((*target)[start - 1])) --start;
    const std::string_view name = target->substr(start);
    return !name.empty() && starts_declaration(target->substr(0, start)) ? name : std::string_view();
}

// The names a require is destructured into, as js_required_name reads the
// statement: "const { a, b: c } = require('m')" takes a and b. Nothing for
// a nested pattern.
std::vector<NamedImport> js_required_names(std::string_view line, std::string_view source) {
    const std::optional<std::string_view> target = js_require_target(line, source);
    if (!target || !target->ends_with('}')) return {};
    const std::size_t open = target->rfind('{');
    if (open == std::string_view::npos || !starts_declaration(target->substr(0, open))) return {};
    return js_named_list(target->substr(open + 1, target->size() - open - 2), ":");
}

// The name written before a Go import path whose source starts at `source`
// (a view into `line`): f in `f "path"` and `import f "path"`, also "_" and
// "."; empty when none is written.
std::string_view go_import_name(std::string_view line, std::string_view source) {
    const std::size_t source_at = static_cast<std::size_t>(source.data() - line.data());
    const std::string_view head = text::trim_end_white_space(line.substr(0, source_at == 0 ? 0 : source_at - 1));
    std::size_t start = head.size();
    while (start > 0 && (is_js_name_byte(head[start - 1]) || head[start - 1] == '.')) --start;
    const std::string_view name = head.substr(start);
    return name == "import" ? std::string_view() : name;
}

// The name of a Go file's package clause: the first line that starts with
// "package" and a name (blanks before either are allowed).
std::string go_package_name(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) feed = text.size();
        const std::string_view line = text::trim_start_white_space(text.substr(start, feed - start));
        if (line.starts_with("package") && line.size() > 7 && text::is_ascii_white_space(line[7])) {
            const std::string_view rest = text::trim_start_white_space(line.substr(7));
            std::size_t end = 0;
            while (end < rest.size() && is_js_name_byte(rest[end])) ++end;
            if (end > 0) return std::string(rest.substr(0, end));
        }
        start = feed + 1;
    }
    return {};
}

// The dotted name of a Java file's package declaration (`package a.b;`):
// the first line that starts with "package", a blank and a name followed by
// ";" (and maybe a comment); empty for a file of the unnamed package.
std::string java_package_name(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) feed = text.size();
        const std::string_view line = text::trim_start_white_space(text.substr(start, feed - start));
        start = feed + 1;
        if (!line.starts_with("package") || line.size() <= 7 || !text::is_ascii_white_space(line[7])) continue;
        const std::string_view rest = text::trim_start_white_space(line.substr(7));
        std::size_t end = 0;
        while (end < rest.size() && (text::is_name_byte(rest[end]) || rest[end] == '.')) ++end;
        const std::string_view name = rest.substr(0, end);
        if (text::trim_start_white_space(rest.substr(end)).starts_with(';') && !name.empty() && name.front() != '.' &&
            name.back() != '.') {
            return std::string(name);
        }
    }
    return {};
}

// One path of a use tree, and the name it is bound to after "as" (empty when
// none is written).
struct UsePath {
    std::string path;
    std::string alias;
};

// One part of a use tree as a path text, a trailing "as alias" taken off into
// `alias` and blanks around "::" closed up; nothing when two words meet
// without a "::" between them (prose, not a path).
std::optional<std::string> use_path_part(std::string_view part, std::string* alias = nullptr) {
    auto words = text::split_white_space(part);
    if (words.size() >= 3 && words[words.size() - 2] == "as") {
        if (alias) alias->assign(words.back());
        words.resize(words.size() - 2);
    }
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && !words[i - 1].ends_with("::") && !words[i].starts_with("::")) return std::nullopt;
        out.append(words[i]);
    }
    return out;
}

bool is_use_tree_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || std::isspace(u) || std::strchr("_:{},*", c) != nullptr;
}

// The paths of a use tree: "crate::{a::B, c::{self, d as e}}" gives
// crate::a::B, crate::c and crate::c::d (bound to e). Nested braces go on an
// explicit stack of prefixes. Nothing when the text holds anything but
// paths, braces, commas, globs and blanks (the "use" was no statement), nests
// too deep or would expand too far.
std::vector<UsePath> use_tree_paths(std::string_view tree) {
    const std::string clean = without_comments(tree, "//");
    if (!std::all_of(clean.begin(), clean.end(), is_use_tree_byte)) return {};
    std::vector<UsePath> paths;
    std::vector<std::string> prefixes{std::string()};
    std::string part;
    std::size_t output = 0;
    const auto emit = [&] {
        std::string alias;
        const std::optional<std::string> tail = use_path_part(part, &alias);
        part.clear();
        if (!tail) return;
        std::string path = prefixes.back() + *tail;
        if (path.ends_with("::self")) path.resize(path.size() - 6);
        if (path.starts_with("::")) path.erase(0, 2);
        if (path.empty() || path.ends_with("::")) return;
        output += path.size();
        paths.push_back({std::move(path), std::move(alias)});
    };
    for (const char c : clean) {
        if (c == '{') {
            const std::optional<std::string> head = use_path_part(part);
            if (!head || prefixes.size() > kUseTreeDepth) return {};
            prefixes.push_back(prefixes.back() + *head);
            part.clear();
        } else if (c == ',' || c == '}') {
            emit();
            if (c == '}' && prefixes.size() > 1) prefixes.pop_back();
        } else {
            part += c;
        }
        if (output > kUseTreeOutput) return {};
    }
    emit();
    return output > kUseTreeOutput ? std::vector<UsePath>{} : paths;
}

class Extraction {
public:
    Extraction(std::string_view text, const LanguagePlan& plan, ImportNames* names)
        : text_(text), plan_(plan), names_(names) {}

    std::vector<Import> run() {
        line_pass();
        if (plan_.javascript) {
            whole_text_pass(LinePattern{JS_IMPORT_MULTILINE(), true, Binds::ImportClause});
            whole_text_pass(LinePattern{JS_EXPORT_FROM(), true});
        }
        if (names_) {
            std::vector<ImportBinding>& bindings = names_->bindings;
            const auto key = [](const ImportBinding& b) { return std::tie(b.import, b.item, b.name, b.imported); };
            std::sort(bindings.begin(), bindings.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
            bindings.erase(std::unique(bindings.begin(), bindings.end()), bindings.end());
        }
        return std::move(records_);
    }

private:
    // JavaScript and TypeScript keep one record per source text.
    bool first_sight(std::string_view source) {
        return !plan_.javascript || seen_.try_emplace(source, static_cast<std::uint32_t>(records_.size())).second;
    }

    void bind(std::string_view name, std::uint32_t import, std::uint32_t item = ImportBinding::kWholeModule,
              std::string_view imported = {}) {
        if (names_ && !name.empty()) names_->bindings.push_back({std::string(name), import, item, std::string(imported)});
    }

    void bind_named(std::span<const NamedImport> named, std::uint32_t import) {
        for (const NamedImport& name : named) bind(name.local, import, ImportBinding::kWholeModule, name.imported);
    }

    // The names a JavaScript statement that `pattern` matched, whose source
    // is `source`, binds to the record of that source. `from` is where the
    // text that pattern searched starts.
    void bind_javascript(const LinePattern& pattern, std::string_view from, std::string_view source) {
        if (!names_ || pattern.binds == Binds::Nothing) return;
        const auto record = seen_.find(source);
        if (record == seen_.end()) return;
        if (pattern.binds == Binds::Require) {
            bind(js_required_name(from, source), record->second);
            bind_named(js_required_names(from, source), record->second);
            return;
        }
        // The statement starts at the first "import" and a blank before its source.
        const std::size_t end = static_cast<std::size_t>(source.data() - from.data());
        std::size_t start = from.find("import");
        while (start != std::string_view::npos && start + 6 < end && !text::is_ascii_white_space(from[start + 6])) {
            start = from.find("import", start + 6);
        }
        if (start == std::string_view::npos || start + 6 >= end) return;
        // "import CLAUSE from '": the clause ends at the last "from" before the quote.
        std::string_view clause = text::trim_end_white_space(from.substr(start + 6, end - 1 - (start + 6)));
        if (!clause.ends_with("from") || clause.size() < 5 || !text::is_ascii_white_space(clause[clause.size() - 5])) return;
        clause.remove_suffix(4);
        for (const std::string_view name : js_clause_module_names(clause)) bind(name, record->second);
        bind_named(js_clause_named_imports(clause), record->second);
    }

    std::size_t offset_of(const re2::StringPiece& part) const {
        return static_cast<std::size_t>(part.data() - text_.data());
    }

    std::size_t feed_at_or_after(std::size_t pos) const {
        return pos >= text_.size() ? std::string_view::npos : text_.find('\n', pos);
    }

    void add(std::string_view source, std::uint32_t number, bool may_be_external) {
        records_.push_back(make_import(source, number, may_be_external));
    }

    // Searches the line numbered `number`, whose line feed is at `feed` (npos
    // at the text's end). Returns the line feed of the last line that its
    // statement took (npos at the text's end): `feed` for a one-line one.
    std::size_t search_line(std::string_view line, std::uint32_t number, std::size_t feed) {
        switch (plan_.statements) {
            case Statements::Python: return python_line(line, number, feed);
            case Statements::Rust: return rust_line(line, number, feed);
            case Statements::Go: return go_line(line, number, feed);
            case Statements::OneLine: break;
        }
        for (const LinePattern* pattern : plan_.patterns) {
            if (!pattern) break;
            re2::StringPiece source;
            if (!re2::RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), pattern->regex, &source)) continue;
            if (!source.data()) continue;  // the group took no part
            if (first_sight(view_of(source))) add(view_of(source), number, pattern->may_be_external);
            bind_javascript(*pattern, line, view_of(source));
        }
        return feed;
    }

    std::size_t python_line(std::string_view line, std::uint32_t number, std::size_t feed) {
        const re2::StringPiece input(line.data(), line.size());
        re2::StringPiece first;
        if (re2::RE2::PartialMatch(input, plan_.patterns[0]->regex, &first) && first.data()) {
            // "import a.b as c, d": one record per module.
            const std::string_view list = cut_at(line.substr(offset_of(first) - offset_of(input)), "#;");
            for (const PythonName& name : python_names(list)) {
                add(name.name, number, false);
                const auto record = static_cast<std::uint32_t>(records_.size() - 1);
                if (!name.alias.empty()) {
                    bind(name.alias, record);
                } else {
                    bind(std::string_view(name.name).substr(0, name.name.find('.')), record);
                    if (name.name.find('.') != std::string::npos) bind(name.name, record);
                }
            }
        }
        re2::StringPiece groups[2];
        if (!plan_.patterns[1]->regex.Match(input, 0, input.size(), re2::RE2::UNANCHORED, groups, 2) ||
            !groups[1].data()) {
            return feed;
        }
        add(view_of(groups[1]), number, false);
        // The names after "import": on this line, in parentheses over several
        // lines, or continued by trailing backslashes.
        const std::size_t after = offset_of(groups[0]) + groups[0].size();
        const std::size_t line_end = offset_of(input) + line.size();
        const std::string_view rest = text::trim_start_white_space(text_.substr(after, line_end - after));
        std::size_t last_feed = feed;
        std::string_view list = cut_at(rest, ";");
        if (rest.starts_with('(')) {
            const std::size_t open = static_cast<std::size_t>(rest.data() - text_.data());
            const std::size_t close = close_paren_.at_or_after(text_, open);
            if (close != std::string_view::npos && close - open <= kStatementLimit) {
                list = text_.substr(open + 1, close - open - 1);
                if (close > line_end) last_feed = feed_at_or_after(close);
            }
        } else {
            std::size_t end = line_end;
            while (last_feed != std::string_view::npos && end - after <= kStatementLimit &&
                   text::trim_end_white_space(text_.substr(after, end - after)).ends_with('\\')) {
                last_feed = feed_at_or_after(last_feed + 1);
                end = last_feed == std::string_view::npos ? text_.size() : last_feed;
                if (end > after && text_[end - 1] == '\r') --end;
            }
            if (end != line_end) list = cut_at(text_.substr(after, end - after), ";");
        }
        const std::vector<PythonName> names = python_names(list);
        const auto record = static_cast<std::uint32_t>(records_.size() - 1);
        for (std::uint32_t i = 0; i < names.size(); ++i) {
            records_.back().items.push_back(names[i].name);
            bind(names[i].alias.empty() ? names[i].name : names[i].alias, record, i);
        }
        return last_feed;
    }

    std::size_t rust_line(std::string_view line, std::uint32_t number, std::size_t feed) {
        re2::StringPiece first;
        if (!re2::RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), plan_.patterns[0]->regex, &first) ||
            !first.data()) {
            return feed;
        }
        const std::size_t start = offset_of(first);
        const std::size_t semicolon = semicolon_.at_or_after(text_, start);
        if (semicolon == std::string_view::npos || semicolon - start > kStatementLimit) return feed;
        const std::vector<UsePath> paths = use_tree_paths(text_.substr(start, semicolon - start));
        if (paths.empty()) return feed;
        for (const UsePath& path : paths) {
            add(path.path, number, false);
            // "use p::a as b" binds b to a; "as _" binds nothing.
            if (path.alias.empty() || path.alias == "_") continue;
            const std::size_t colons = path.path.rfind("::");
            const std::string_view last = colons == std::string::npos
                                              ? std::string_view(path.path)
                                              : std::string_view(path.path).substr(colons + 2);
            bind(path.alias, static_cast<std::uint32_t>(records_.size() - 1), ImportBinding::kWholeModule, last);
        }
        const std::size_t line_end = static_cast<std::size_t>(line.data() - text_.data()) + line.size();
        return semicolon < line_end ? feed : feed_at_or_after(semicolon);
    }

    std::size_t go_line(std::string_view line, std::uint32_t number, std::size_t feed) {
        const re2::StringPiece input(line.data(), line.size());
        re2::StringPiece source;
        if (re2::RE2::PartialMatch(input, plan_.patterns[0]->regex, &source) && source.data()) {
            add(view_of(source), number, true);
            bind(go_import_name(line, view_of(source)), static_cast<std::uint32_t>(records_.size() - 1));
        }
        re2::StringPiece open;
        if (feed == std::string_view::npos || !re2::RE2::PartialMatch(input, GO_IMPORT_BLOCK(), &open) ||
            !open.data()) {
            return feed;
        }
        // A grouped block: each following line, up to the closing parenthesis, names one path.
        const std::size_t close = close_paren_.at_or_after(text_, feed);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close;
        std::size_t pos = feed + 1;
        std::uint32_t n = number + 1;
        while (pos < end) {
            std::size_t line_end = text_.find('\n', pos);
            if (line_end == std::string_view::npos || line_end > end) line_end = end;
            std::size_t stop = line_end;
            if (stop > pos && text_[stop - 1] == '\r') --stop;
            re2::StringPiece path;
            const std::string_view block_line = text_.substr(pos, stop - pos);
            if (re2::RE2::PartialMatch(re2::StringPiece(block_line.data(), block_line.size()), GO_BLOCK_PATH(), &path) &&
                path.data()) {
                add(view_of(path), n, true);
                bind(go_import_name(block_line, view_of(path)), static_cast<std::uint32_t>(records_.size() - 1));
            }
            pos = line_end + 1;
            ++n;
        }
        return close == std::string_view::npos ? std::string_view::npos : feed_at_or_after(close);
    }

    // The next position at or after `from` where any needle starts.
    std::size_t next_needle(std::size_t from) {
        std::size_t best = std::string_view::npos;
        for (std::size_t i = 0; i < plan_.needles.size(); ++i) {
            const std::string_view needle = plan_.needles[i];
            if (needle.empty()) continue;
            if (!searched_[i] || needle_at_[i] < from) {
                searched_[i] = true;
                const void* hit = from < text_.size()
                                      ? ::memmem(text_.data() + from, text_.size() - from, needle.data(), needle.size())
                                      : nullptr;
                needle_at_[i] = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data())
                                    : std::string_view::npos;
            }
            best = std::min(best, needle_at_[i]);
        }
        return best;
    }

    void line_pass() {
        std::size_t pos = 0;       // start of a line not yet looked at
        std::uint32_t number = 1;  // its line number
        while (pos < text_.size()) {
            const std::size_t hit = next_needle(pos);
            if (hit == std::string_view::npos) return;
            std::size_t start = text_.rfind('\n', hit);
            start = (start == std::string_view::npos || start < pos) ? pos : start + 1;
            number += static_cast<std::uint32_t>(std::count(text_.begin() + pos, text_.begin() + start, '\n'));
            const std::size_t feed = text_.find('\n', hit);
            std::size_t end = feed == std::string_view::npos ? text_.size() : feed;
            if (feed != std::string_view::npos && end > start && text_[end - 1] == '\r') --end;
            const std::size_t last_feed = search_line(text_.substr(start, end - start), number, feed);
            if (last_feed == std::string_view::npos) return;
            number += static_cast<std::uint32_t>(std::count(text_.begin() + start, text_.begin() + last_feed + 1, '\n'));
            pos = last_feed + 1;
        }
    }

    // Imports and re-exports spread over several lines; the line is the one
    // where the source starts.
    void whole_text_pass(const LinePattern& multiline) {
        re2::StringPiece input(text_.data(), text_.size());
        re2::StringPiece source;
        std::size_t counted = 0;
        std::uint32_t number = 1;
        for (;;) {
            // The match starts within what this search consumes: no search reads a byte twice.
            const std::string_view from(input.data(), input.size());
            if (!re2::RE2::FindAndConsume(&input, multiline.regex, &source)) break;
            if (!source.data()) continue;
            const auto at = static_cast<std::size_t>(source.data() - text_.data());
            number += static_cast<std::uint32_t>(std::count(text_.begin() + counted, text_.begin() + at, '\n'));
            counted = at;
            if (first_sight(view_of(source))) add(view_of(source), number, multiline.may_be_external);
            bind_javascript(multiline, from, view_of(source));
        }
    }

    std::string_view text_;
    const LanguagePlan& plan_;
    std::array<std::size_t, kMaxNeedles> needle_at_{};  // the next hit of each needle, once searched
    std::array<bool, kMaxNeedles> searched_{};
    NextByte close_paren_{')'};
    NextByte semicolon_{';'};
    ImportNames* names_;
    // JavaScript and TypeScript: each source's record position.
    std::unordered_map<std::string_view, std::uint32_t> seen_;
    std::vector<Import> records_;
};

// Every language's plan, built once (inside a ForkGuard: system/fork_guard.hpp)
// when the first file with imports is read. Built in place: the plans point at
// the patterns beside them.
struct LanguagePlans {
    LinePattern rust_use{RUST_USE(), false};
    LinePattern python_import{PYTHON_IMPORT(), false};
    LinePattern python_from{PYTHON_FROM_IMPORT(), false};
    LinePattern js_import{JS_IMPORT(), true, Binds::ImportClause};
    LinePattern js_require{JS_REQUIRE(), true, Binds::Require};
    LinePattern js_reexport{JS_EXPORT_FROM(), true};
    LinePattern js_bare{JS_IMPORT_BARE(), true};
    LinePattern js_dynamic{JS_IMPORT_DYNAMIC(), true};
    LinePattern go_import{GO_IMPORT(), true};
    LinePattern java_import{JAVA_IMPORT(), false};
    LinePattern java_member{JAVA_IMPORT_STATIC(), false};
    LinePattern java_package{JAVA_IMPORT_PACKAGE(), false};
    LanguagePlan rust{{&rust_use}, {"use"}, false, Statements::Rust};
    LanguagePlan python{{&python_import, &python_from}, {"import"}, false, Statements::Python};
    LanguagePlan javascript{{&js_import, &js_require, &js_reexport, &js_bare, &js_dynamic},
                            {"import", "require", "export"},
                            true,
                            Statements::OneLine};
    LanguagePlan go{{&go_import}, {"import"}, false, Statements::Go};
    LanguagePlan java{{&java_import, &java_member, &java_package}, {"import"}, false, Statements::OneLine};
};

const LanguagePlan* plan_for(IndexLanguage language) {
    static system::ProcessValue<LanguagePlans, system::InChild::Rebuilt> value;  // it points at the patterns
    switch (language) {
        case IndexLanguage::Rust: return &value.get([] { return LanguagePlans(); }).rust;
        case IndexLanguage::Python: return &value.get([] { return LanguagePlans(); }).python;
        case IndexLanguage::JavaScript:
        case IndexLanguage::TypeScript: return &value.get([] { return LanguagePlans(); }).javascript;
        case IndexLanguage::Go: return &value.get([] { return LanguagePlans(); }).go;
        case IndexLanguage::Java: return &value.get([] { return LanguagePlans(); }).java;
        default: return nullptr;
    }
}

}  // namespace

std::vector<Import> extract_imports(std::string_view text, IndexLanguage language, ImportNames* names) {
    const LanguagePlan* plan = plan_for(language);
    if (!plan) return {};
    if (names && language == IndexLanguage::Go) names->package = go_package_name(text);
    if (names && language == IndexLanguage::Java) names->package = java_package_name(text);
    return Extraction(text, *plan, names).run();
}

}  // namespace tarvelline::index
