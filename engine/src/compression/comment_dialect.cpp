#include "compression/comment_dialect.hpp"

#include <array>
#include <utility>

#include "scanner/file_kinds.hpp"

namespace tarvelline::compression {

namespace {

using D = CommentDialect;

// Keyed by the walk's language names. Left out on purpose: languages whose
// comments are none of the three forms (Lua, Haskell, SQL, OCaml, Clojure...),
// and files where a "#" or "//" line need not be a comment: PHP (HTML around
// the code, "#[...]" attributes), JSX and TSX (element text), Vue and Svelte,
// Markdown and R Markdown (headings), make and Dockerfiles (recipes, parser
// directives), fish and PowerShell.
constexpr std::array<std::pair<std::string_view, D>, 23> kByLanguage{{
    {"c", D::CFamily},          {"cpp", D::CFamily},   {"csharp", D::CSharp}, {"java", D::Java},
    {"javascript", D::JavaScript}, {"typescript", D::JavaScript}, {"go", D::Go}, {"rust", D::Rust},
    {"kotlin", D::Kotlin},      {"swift", D::Swift},   {"scala", D::Scala},   {"scss", D::Scss},
    {"less", D::Scss},          {"css", D::Css},       {"python", D::Python}, {"bash", D::Shell},
    {"shell", D::Shell},        {"zsh", D::Shell},     {"ruby", D::Ruby},     {"r", D::R},
    {"elixir", D::Elixir},      {"yaml", D::Yaml},     {"toml", D::Toml},
}};

}  // namespace

std::optional<CommentDialect> comment_dialect(std::optional<std::string_view> language, std::string_view path) {
    if (!language) return std::nullopt;
    for (const auto& [name, dialect] : kByLanguage) {
        if (name != *language) continue;
        // The walk names R Markdown "r" too; its "#" lines are headings.
        if (dialect == D::R) {
            const auto ext = scanner::file_extension(scanner::file_name_of(path));
            if (!ext || (*ext != "r" && *ext != "R")) return std::nullopt;
        }
        return dialect;
    }
    return std::nullopt;
}

}  // namespace tarvelline::compression
