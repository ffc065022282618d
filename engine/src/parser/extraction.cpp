#include "parser/extraction.hpp"

#include <algorithm>
#include <numeric>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "parser/language.hpp"
#include "parser/source_text.hpp"
#include "parser/thread_parser.hpp"
#include "scanner/content_pass.hpp"

namespace tarvelline::parser {
namespace {

void extract_one(scanner::RepoFile& file) {
    std::optional<std::string> text = scanner::read_text_file(file.path, file.relative_path);
    if (!text) return;
    if (file.language) {
        const auto language = language_from_name(*file.language);
        if (language) {
            auto symbols = parse_with_thread_parser(ThreadParser::Pass, *text, language.value());
            if (symbols) file.symbols = std::move(symbols).value();
        }
    }
    file.content = std::move(text);
}

}  // namespace

void extract_symbols_parallel(std::vector<scanner::RepoFile>& files) {
    // Largest files first, so that no long parse starts last and holds up the end of the pass.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size_bytes > files[b].size_bytes; });
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, order.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) extract_one(files[order[i]]);
                      });
}

std::vector<Symbol> parse_file_symbols(const std::filesystem::path& path, std::string_view text) {
    const std::string name = path.filename().native();
    if (name.empty() || name == "..") return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (!is_valid_utf8(extension)) return {};
    const auto language = language_from_extension(extension);
    if (!language) return {};
    auto symbols = parse_with_thread_parser(ThreadParser::Local, text, *language);
    if (!symbols) return {};
    return std::move(symbols).value();
}

}  // namespace tarvelline::parser
