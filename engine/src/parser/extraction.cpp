/*
 * Derives a language from the file name, and for a header also from its text, then parses on the
 * ThreadParser::Local parser; any step that yields nothing gives an empty list.
 */
#include "parser/extraction.hpp"

#include "parser/header_language.hpp"
#include "parser/thread_parser.hpp"

namespace tarvelline::parser {

std::vector<model::Symbol> parse_file_symbols(const std::filesystem::path& path, std::string_view text) {
    const std::string name = path.filename().native();
    // A path ending in a separator or in ".." names no file to take an extension from.
    if (name.empty() || name == "..") return {};
    const auto language = language_of_file(name, text);
    if (!language) return {};
    auto symbols = parse_with_thread_parser(ThreadParser::Local, text, *language);
    if (!symbols) return {};
    return std::move(symbols).value();
}

}  // namespace tarvelline::parser
