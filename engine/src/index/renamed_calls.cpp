#include "index/renamed_calls.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include "index/import_extraction.hpp"
#include "index/import_resolution.hpp"
#include "model/named_property.hpp"
#include "parser/thread_parser.hpp"
#include "text/ascii_bytes.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

bool binds_aliases(IndexLanguage language) {
    return language == IndexLanguage::Python || language == IndexLanguage::JavaScript ||
           language == IndexLanguage::TypeScript || language == IndexLanguage::Rust;
}

bool has_named_properties(IndexLanguage language) {
    return language == IndexLanguage::JavaScript || language == IndexLanguage::TypeScript;
}

bool script_name_byte(char c) { return text::is_name_byte(c) || c == '$'; }

// Calls `visit` with the text before and after each place where `text` writes
// `name` whole (no name byte or "$" on either side), until it returns true;
// whether it did.
bool visit_name(std::string_view text, std::string_view name,
                const std::function<bool(std::string_view, std::string_view)>& visit) {
    if (name.empty()) return false;
    for (std::size_t p = text.find(name); p != std::string_view::npos; p = text.find(name, p + 1)) {
        const std::size_t q = p + name.size();
        if ((p > 0 && script_name_byte(text[p - 1])) || (q < text.size() && script_name_byte(text[q]))) continue;
        if (visit(text.substr(0, p), text.substr(q))) return true;
    }
    return false;
}

// The length of the name `text` starts with.
std::size_t leading_name(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && script_name_byte(text[n])) ++n;
    return n;
}

// Whether `text`, past white space, ends an entry of an object or of a
// destructuring: "," or "}", or a comment before one.
bool ends_entry(std::string_view text) {
    text = text::trim_start_white_space(text);
    return text.starts_with(',') || text.starts_with('}') || text.starts_with("//") || text.starts_with("/*");
}

// Whether `text` may bind an alias of `name`, as an import writes one:
// "name as x" or, in JavaScript and TypeScript, "name: x" in a destructuring
// (`const { name: x } = require(...)`). A cheap test that every such text
// passes, so that a file that writes none is not read for its imports.
bool may_alias(std::string_view text, std::string_view name, bool script) {
    return visit_name(text, name, [&](std::string_view, std::string_view after) {
        after = text::trim_start_white_space(after);
        if (script && after.starts_with(':') && !after.starts_with("::")) {
            after = text::trim_start_white_space(after.substr(1));
            const std::size_t n = leading_name(after);
            return n > 0 && ends_entry(after.substr(n));
        }
        return after.starts_with("as") && after.size() > 2 && text::is_ascii_white_space(after[2]);
    });
}

// The keys that `text` may give a property whose value is one of `values`
// ("key: value," or "key: value }"), each once: every key of such a property
// is among them.
std::vector<std::string_view> keys_of_values(std::string_view text, const std::vector<std::string_view>& values) {
    std::vector<std::string_view> keys;
    for (const std::string_view value : values) {
        visit_name(text, value, [&](std::string_view before, std::string_view after) {
            before = text::trim_end_white_space(before);
            if (!before.ends_with(':') || before.ends_with("::") || !ends_entry(after)) return false;
            before = text::trim_end_white_space(before.substr(0, before.size() - 1));
            std::size_t n = 0;
            while (n < before.size() && script_name_byte(before[before.size() - 1 - n])) ++n;
            if (n > 0) keys.push_back(before.substr(before.size() - n));
            return false;
        });
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Whether `text` calls `name` on a receiver somewhere: "." and the name,
// then "(" past white space.
bool calls_on_receiver(std::string_view text, std::string_view name) {
    return visit_name(text, name, [](std::string_view before, std::string_view after) {
        return text::trim_end_white_space(before).ends_with('.') &&
               text::trim_start_white_space(after).starts_with('(');
    });
}

// What one file's text says about the names a function is called by, read
// as the build reads it: the aliases its imports bind, and, once asked for,
// the properties of its objects.
struct FileNames {
    const SymbolIndex& index;
    const IndexFile& file;
    std::string_view text;
    std::vector<Import> imports;
    ImportNames names;
    std::vector<ImportAlias> aliases;  // views into the two above
    std::optional<std::vector<model::NamedProperty>> properties;

    // The imports are read only from a file whose index records hold some,
    // and then when its bindings are wanted (`for_bindings`) or its text may
    // bind an alias of `callee`.
    FileNames(const SymbolIndex& index_, const IndexFile& file_, std::string_view text_, std::string_view callee,
              bool for_bindings)
        : index(index_), file(file_), text(text_) {
        const bool script = has_named_properties(file.language);
        if (!file.imports.empty() && (for_bindings || may_alias(text, callee, script))) {
            imports = extract_imports(text, file.language, &names);
            aliases = import_aliases(index, file, imports, names);
        }
    }
    FileNames(const FileNames&) = delete;
    FileNames& operator=(const FileNames&) = delete;

    // The names that stand for `callee` at the file's top level: that name,
    // and those an import binds to it.
    std::vector<std::string_view> names_of(std::string_view callee) const {
        std::vector<std::string_view> out{callee};
        for (const ImportAlias& alias : aliases) {
            if (alias.imported == callee) out.push_back(alias.name);
        }
        return out;
    }

    // The properties of the file's objects that stand for `callee`, as
    // calls: without `object`, on every object, called on itself; else on
    // those written `object` or beginning with `object` and ".", called on
    // `receiver` in its place (`u.a.log(` for the object `utils.a` after
    // "import { utils as u }"). The file is parsed only when `caller_text`,
    // the text of the calling file, calls on a receiver one of the keys that
    // such a property may have.
    void property_calls(std::string_view callee, std::string_view caller_text, std::string_view object,
                        std::string_view receiver, std::vector<RenamedCall>& out) {
        const std::vector<std::string_view> values = names_of(callee);
        const std::vector<std::string_view> keys = keys_of_values(text, values);
        if (std::none_of(keys.begin(), keys.end(),
                         [&](std::string_view key) { return key != callee && calls_on_receiver(caller_text, key); })) {
            return;
        }
        for (const model::NamedProperty& property : parsed_properties()) {
            if (property.key == callee ||
                std::find(values.begin(), values.end(), property.value) == values.end()) {
                continue;
            }
            if (object.empty()) {
                out.push_back({property.key, property.object, kNoFunction});
                continue;
            }
            const std::string_view written = property.object;
            if (!written.starts_with(object)) continue;
            const std::string_view rest = written.substr(object.size());
            if (!rest.empty() && !rest.starts_with('.')) continue;
            out.push_back({property.key, std::string(receiver).append(rest), kNoFunction});
        }
    }

    // The properties of the file's objects (parser/named_properties.hpp),
    // parsed on first use; none when the file cannot be parsed.
    const std::vector<model::NamedProperty>& parsed_properties() {
        if (properties) return *properties;
        properties.emplace();
        const std::optional<parser::Language> language = parser_language_of(file.language);
        if (language && !parser::parse_with_thread_parser(parser::ThreadParser::Local, text, *language,
                                                          model::SymbolDetail::Outline, &*properties)) {
            properties->clear();
        }
        return *properties;
    }
};

}  // namespace

std::vector<RenamedCall> renamed_calls(const SymbolIndex& index, const IndexFile& file, std::string_view callee,
                                       SourceLineCache& sources) {
    std::vector<RenamedCall> out;
    if (!binds_aliases(file.language) || callee.empty()) return out;
    const std::string* text = sources.text(file.path);
    if (!text) return out;
    const bool properties = has_named_properties(file.language);
    FileNames own(index, file, *text, callee, properties);
    for (const ImportAlias& alias : own.aliases) {
        if (alias.imported == callee) out.push_back({std::string(alias.name), {}, alias.scope});
    }
    if (properties) {
        own.property_calls(callee, *text, {}, {}, out);
        // An object that a named import brings from the file it resolves to.
        for (const ImportBinding& binding : own.names.bindings) {
            if (binding.imported.empty() || binding.import >= own.imports.size()) continue;
            const std::optional<std::uint32_t> target =
                resolve_import(own.imports[binding.import].source, file.path, [&](std::string_view path) {
                    const auto found = index.file_ids_by_path.find(path);
                    return found == index.file_ids_by_path.end() ? std::nullopt
                                                                 : std::optional<std::uint32_t>(found->second);
                });
            if (!target || *target >= index.files.size()) continue;
            const IndexFile& other = index.files[*target];
            if (!has_named_properties(other.language)) continue;
            const std::string* other_text = sources.text(other.path);
            if (!other_text) continue;
            FileNames theirs(index, other, *other_text, callee, false);
            theirs.property_calls(callee, *text, binding.imported, binding.name, out);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace tarvelline::index
