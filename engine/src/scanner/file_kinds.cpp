/*
 * Classifies files by name alone and estimates token counts from size. has_binary_extension checks
 * a lower-cased extension against a fixed list. language_name_for_path tries exact special names,
 * then "dockerfile" and "makefile" prefixes, then an extension table. Both tables are built on
 * first use by the lambdas passed to ProcessValue::get, with keys and values viewing string
 * literals. Only names or extensions that are valid UTF-8 are lower-cased and looked up.
 */
#include "scanner/file_kinds.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "system/fork_guard.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"

namespace tarvelline::scanner {
namespace {

using NameMap = std::unordered_map<std::string_view, std::string_view>;

// Entries are lower case because lookups lower-case the extension first. Lookup is a linear
// search.
constexpr std::array<std::string_view, 60> kBinaryExtensions = {
    "exe", "dll", "so",   "dylib", "a",    "o",    "obj",  "lib",   "pyc", "pyo",  "class", "jar",
    "war", "ear", "zip",  "tar",   "gz",   "bz2",  "xz",   "7z",    "rar", "tgz",  "png",   "jpg",
    "jpeg", "gif", "bmp", "ico",   "webp", "svg",  "tiff", "psd",   "mp3", "mp4",  "avi",   "mov",
    "wav", "flac", "ogg", "webm",  "mkv",  "pdf",  "doc",  "docx",  "xls", "xlsx", "ppt",   "pptx",
    "odt", "woff", "woff2", "ttf", "eot",  "otf",  "db",   "sqlite", "sqlite3", "bin", "dat", "cache",
};

// Keys are whole lower-cased file names, matched exactly. Other names with these prefixes fall to
// the prefix checks in language_name_for_path.
const NameMap& special_file_languages() {
    static system::ProcessValue<NameMap> table;
    return table.get([] {
        NameMap m;
        auto add = [&](std::string_view language, std::initializer_list<std::string_view> names) {
            // emplace keeps the first entry for a repeated key, so a name added twice would keep
            // its first language.
            for (std::string_view n : names) m.emplace(n, language);
        };
        add("dockerfile", {"dockerfile", "dockerfile.dev", "dockerfile.prod", "dockerfile.test"});
        add("make", {"makefile", "gnumakefile", "bsdmakefile"});
        add("ruby", {"gemfile", "rakefile", "podfile", "appfile", "fastfile", "snapfile", "matchfile", "brewfile",
                     "guardfile", "berksfile", "vagrantfile", "deliverfile"});
        add("procfile", {"procfile"});
        add("just", {"justfile"});
        add("caddyfile", {"caddyfile"});
        add("editorconfig", {".editorconfig"});
        add("shell", {".bashrc", ".zshrc", ".profile", ".bash_profile", ".bash_aliases", ".zprofile"});
        add("gitignore", {".gitignore", ".gitattributes", ".gitmodules"});
        return m;
    });
}

const NameMap& extension_languages() {
    static system::ProcessValue<NameMap> table;
    return table.get([] {
        NameMap m;
        auto add = [&](std::string_view language, std::initializer_list<std::string_view> exts) {
            for (std::string_view e : exts) m.emplace(e, language);
        };
        add("bash", {"sh", "bash"});
        add("c", {"c", "h"});
        add("clojure", {"clj", "cljc", "cljs"});
        add("cmake", {"cmake"});
        add("cpp", {"cc", "cpp", "cxx", "hpp", "hxx"});
        add("crystal", {"cr"});
        add("csharp", {"cs"});
        add("css", {"css"});
        add("dart", {"dart"});
        add("dockerfile", {"dockerfile"});
        add("elixir", {"ex", "exs"});
        add("erlang", {"erl", "hrl"});
        add("fish", {"fish"});
        add("fsharp", {"fs", "fsi", "fsx"});
        add("go", {"go"});
        add("groovy", {"groovy"});
        add("haskell", {"hs", "lhs"});
        add("html", {"htm", "html"});
        add("ini", {"cfg", "ini"});
        add("java", {"java"});
        add("javascript", {"js", "cjs", "mjs"});
        add("json", {"json"});
        add("jsx", {"jsx"});
        add("julia", {"jl"});
        add("kotlin", {"kt", "kts"});
        add("less", {"less"});
        add("lua", {"lua"});
        // "makefile" is also an extension here, so "build.makefile" maps to make.
        add("make", {"mk", "makefile"});
        add("markdown", {"md", "markdown"});
        add("mdx", {"mdx"});
        add("nim", {"nim"});
        add("nix", {"nix"});
        add("ocaml", {"ml", "mli"});
        add("php", {"php"});
        add("powershell", {"ps1", "psm1"});
        add("python", {"py", "pyi", "pyx"});
        add("r", {"r", "rmd"});
        add("rst", {"rst"});
        add("ruby", {"rb", "rake", "gemspec"});
        add("rust", {"rs"});
        add("sass", {"sass"});
        add("scala", {"scala"});
        add("scss", {"scss"});
        add("sql", {"sql"});
        add("svelte", {"svelte"});
        add("swift", {"swift"});
        add("terraform", {"tf", "tfvars"});
        add("text", {"txt"});
        add("toml", {"toml"});
        add("tsx", {"tsx"});
        add("typescript", {"ts", "cts", "mts"});
        add("vlang", {"v"});
        add("vue", {"vue"});
        add("xml", {"xml"});
        add("yaml", {"yml", "yaml"});
        add("zig", {"zig"});
        add("zsh", {"zsh"});
        return m;
    });
}

// Lower-cases with the full Unicode mapping; ASCII stays on the stack-free fast path.
std::string lower(std::string_view s) { return text::to_lower_full(s); }

// Saturating float-to-u32 conversion, truncating toward zero.
std::uint32_t to_count(float v) {
    // The negated comparison also sends NaN to 0, along with zero and negative values.
    if (!(v > 0.0f)) return 0;
    // 4294967296.0f is 2^32 and is exact in float; anything from there up saturates.
    if (v >= 4294967296.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::string_view file_name_of(std::string_view path) {
    // With no slash, the whole path is the name. A trailing slash gives an empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string_view> file_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    // A dot at index 0, as in ".bashrc", means no extension; those names rely on the special-name
    // table.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return file_name.substr(dot + 1);
}

bool has_binary_extension(std::string_view file_name) {
    const auto ext = file_extension(file_name);
    // An empty extension ("a.") or an invalid UTF-8 one is never binary. "Photo.PNG" lowers to
    // "png"; "a.tar.gz" is judged by "gz".
    if (!ext || ext->empty() || !text::is_valid_utf8(*ext)) return false;
    const std::string lowered = lower(*ext);
    return std::find(kBinaryExtensions.begin(), kBinaryExtensions.end(), lowered) != kBinaryExtensions.end();
}

std::optional<std::string_view> language_name_for_path(std::string_view path) {
    const std::string_view name = file_name_of(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (text::is_valid_utf8(name)) {
        const std::string lowered = lower(name);
        const NameMap& special = special_file_languages();
        if (const auto it = special.find(lowered); it != special.end()) return it->second;
        // The prefix checks come before the extension, so "makefile.py" is make, not python.
        if (lowered.starts_with("dockerfile")) return std::string_view("dockerfile");
        if (lowered.starts_with("makefile")) return std::string_view("make");
    }
    // A name that is not valid UTF-8 skips the name checks but can still match by a valid
    // extension.
    const auto ext = file_extension(name);
    if (!ext || ext->empty() || !text::is_valid_utf8(*ext)) return std::nullopt;
    const NameMap& by_ext = extension_languages();
    if (const auto it = by_ext.find(lower(*ext)); it != by_ext.end()) return it->second;
    return std::nullopt;
}

model::TokenCounts estimate_tokens_from_size(std::uint64_t size_bytes) {
    // Each count is the size divided by a fixed ratio in float, then truncated. For 1000 bytes:
    // o200k 250, cl100k 270, the 3.5 ratio 285, gemini 263, cohere 277. Sizes above 2^24 lose
    // precision in the float conversion.
    const float s = static_cast<float>(size_bytes);
    model::TokenCounts c;
    c.o200k = to_count(s * 0.25f);
    c.cl100k = to_count(s / 3.7f);
    c.claude = to_count(s / 3.5f);
    c.gemini = to_count(s / 3.8f);
    c.llama = to_count(s / 3.5f);
    c.mistral = to_count(s / 3.5f);
    c.deepseek = to_count(s / 3.5f);
    c.qwen = to_count(s / 3.5f);
    c.cohere = to_count(s / 3.6f);
    c.grok = to_count(s / 3.5f);
    return c;
}

}  // namespace tarvelline::scanner
