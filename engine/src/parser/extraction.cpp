#include "parser/extraction.hpp"

#include "parser/language.hpp"
#include "parser/thread_parser.hpp"
#include "text/utf8.hpp"

namespace tarvelline::parser {

std::vector<model::Symbol> parse_file_symbols(const std::filesystem::path& path, std::string_view text) {
    const std::string name = path.filename().native();
    if (name.empty() || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (!text::is_valid_utf8(extension)) return {};
    const auto language = language_from_extension(extension);
    if (!language) return {};
    auto symbols = parse_with_thread_parser(ThreadParser::Local, text, *language);
    if (!symbols) return {};
    return std::move(symbols).value();
}

}  // namespace tarvelline::parser
