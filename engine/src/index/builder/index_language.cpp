/*
 * Maps file names to index languages: the text after the last dot, if valid UTF-8, is lower-cased
 * and looked up in a fixed table. ASCII extensions are lower-cased in a small stack buffer; others
 * take the full Unicode mapping. A .h header whose text the header check finds to hold C++ is
 * moved from C to Cpp.
 */
#include "index/builder/index_language.hpp"

#include <string>

#include "parser/header_language.hpp"
#include "scanner/file_kinds.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"

namespace tarvelline::index {
namespace {

struct Entry {
    std::string_view extension;
    IndexLanguage language;
};

// jsx goes to TypeScript: its grammar reads JSX as well.
constexpr Entry kExtensions[] = {
    {"rs", IndexLanguage::Rust},
    {"py", IndexLanguage::Python}, {"pyi", IndexLanguage::Python}, {"pyw", IndexLanguage::Python},
    {"js", IndexLanguage::JavaScript}, {"mjs", IndexLanguage::JavaScript}, {"cjs", IndexLanguage::JavaScript},
    {"ts", IndexLanguage::TypeScript}, {"tsx", IndexLanguage::TypeScript}, {"jsx", IndexLanguage::TypeScript},
    {"mts", IndexLanguage::TypeScript}, {"cts", IndexLanguage::TypeScript},
    {"go", IndexLanguage::Go},
    {"java", IndexLanguage::Java},
    {"c", IndexLanguage::C}, {"h", IndexLanguage::C},
    {"cc", IndexLanguage::Cpp}, {"hh", IndexLanguage::Cpp}, {"cpp", IndexLanguage::Cpp},
    {"cxx", IndexLanguage::Cpp}, {"hpp", IndexLanguage::Cpp}, {"hxx", IndexLanguage::Cpp},
    {"cs", IndexLanguage::CSharp},
    {"rb", IndexLanguage::Ruby},
    {"sh", IndexLanguage::Bash}, {"zsh", IndexLanguage::Bash}, {"bash", IndexLanguage::Bash},
    {"php", IndexLanguage::Php}, {"php3", IndexLanguage::Php}, {"php4", IndexLanguage::Php},
    {"php5", IndexLanguage::Php}, {"phtml", IndexLanguage::Php},
    {"kt", IndexLanguage::Kotlin}, {"kts", IndexLanguage::Kotlin},
    {"swift", IndexLanguage::Swift},
    {"sc", IndexLanguage::Scala}, {"scala", IndexLanguage::Scala},
    {"hs", IndexLanguage::Haskell}, {"lhs", IndexLanguage::Haskell},
    {"ex", IndexLanguage::Elixir}, {"exs", IndexLanguage::Elixir},
    {"clj", IndexLanguage::Clojure}, {"cljs", IndexLanguage::Clojure}, {"cljc", IndexLanguage::Clojure},
    {"edn", IndexLanguage::Clojure},
    {"ml", IndexLanguage::OCaml}, {"mli", IndexLanguage::OCaml},
    {"lua", IndexLanguage::Lua},
    {"r", IndexLanguage::R}, {"rmd", IndexLanguage::R},
};

// The length of the longest table entries ("phtml", "scala"); it sizes the stack buffer, and no
// ASCII extension longer than this can match.
constexpr std::size_t kLongestExtension = 5;

// A linear search over the table, where each extension appears once; `lower` must already be
// lower-cased, as every entry is.
IndexLanguage lookup(std::string_view lower) {
    for (const Entry& e : kExtensions) {
        if (e.extension == lower) return e.language;
    }
    return IndexLanguage::Unknown;
}

}  // namespace

IndexLanguage detect_index_language(std::string_view extension) {
    // Most extensions are short ASCII: lower-case them in place. Others take the
    // full mapping, under which a few non-ASCII letters (the Kelvin sign) become ASCII.
    char buffer[kLongestExtension];
    // An extension longer than the buffer skips the fast path at once, so the buffer is never
    // written past its end.
    bool ascii = extension.size() <= kLongestExtension;
    for (std::size_t i = 0; ascii && i < extension.size(); ++i) {
        const auto c = static_cast<unsigned char>(extension[i]);
        // A byte of 0x80 or more ends the fast path; the loop stops there and the partly filled
        // buffer is not used.
        if (c >= 0x80) ascii = false;
        else buffer[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    // Example: "TSX" becomes "tsx" in the buffer and maps to TypeScript; an empty extension looks
    // up "", which no entry holds, giving Unknown.
    if (ascii) return lookup(std::string_view(buffer, extension.size()));
    bool has_non_ascii = false;
    for (const char c : extension) has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
    if (!has_non_ascii) return IndexLanguage::Unknown;  // plain ASCII, too long for any entry
    // The full mapping returns a new string whose length may differ from the input's, so it cannot
    // reuse the fixed buffer.
    return lookup(text::to_lower_full(extension));
}

std::optional<std::string_view> file_name_extension(std::string_view name) {
    const auto extension = scanner::file_extension(name);
    // A missing extension and one that is not valid UTF-8 both give nothing, which the callers
    // below turn into Unknown.
    if (!extension || !text::is_valid_utf8(*extension)) return std::nullopt;
    return extension;
}

IndexLanguage index_language_of_name(std::string_view name) {
    const auto extension = file_name_extension(name);
    return extension ? detect_index_language(*extension) : IndexLanguage::Unknown;
}

IndexLanguage index_language_of_file(std::string_view name, std::string_view text) {
    const auto extension = file_name_extension(name);
    if (!extension) return IndexLanguage::Unknown;
    const IndexLanguage language = detect_index_language(*extension);
    // Only a C result from an extension the header check calls .h is tested against the text, so
    // .c files never have their text examined.
    if (language == IndexLanguage::C && parser::is_h_extension(*extension) && parser::header_holds_cpp(text)) {
        return IndexLanguage::Cpp;
    }
    return language;
}

}  // namespace tarvelline::index
