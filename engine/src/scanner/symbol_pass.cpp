#include "scanner/symbol_pass.hpp"

#include <algorithm>
#include <numeric>

#include <tbb/blocked_range.h>

#include "parser/language.hpp"
#include "parser/thread_parser.hpp"
#include "scanner/content_pass.hpp"
#include "system/worker_pool.hpp"

namespace tarvelline::scanner {
namespace {

void extract_one(model::RepoFile& file, model::SymbolDetail detail) {
    std::optional<std::string> text = read_text_file(file.path, file.relative_path);
    if (!text) return;
    if (file.language) {
        const auto language = parser::language_from_name(*file.language);
        if (language) {
            auto symbols =
                parser::parse_with_thread_parser(parser::ThreadParser::Pass, *text, language.value(), detail);
            if (symbols) file.symbols = std::move(symbols).value();
        }
    }
    file.content = std::move(text);
}

}  // namespace

void extract_symbols_parallel(std::vector<model::RepoFile>& files, model::SymbolDetail detail) {
    // Largest files first, so that no long parse starts last and holds up the end of the pass;
    // one file a task, since files differ in cost far more than the default partitioner expects.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size_bytes > files[b].size_bytes; });
    system::parallel_for(tbb::blocked_range<std::size_t>(0, order.size(), 1),
                         [&](const tbb::blocked_range<std::size_t>& range) {
                             for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                 extract_one(files[order[i]], detail);
                             }
                         }, tbb::simple_partitioner());
}

}  // namespace tarvelline::scanner
