/*
 * Keeps up to three SymbolParser instances per thread, one for each ThreadParser value, in
 * thread-local holders. A Borrow marks its holder busy for one parse_symbols call, creates the
 * parser on that holder's first use, and throws std::logic_error if the same holder is borrowed
 * again before the first borrow ends.
 */
#include "parser/thread_parser.hpp"

#include <array>
#include <memory>
#include <stdexcept>

#include "parser/symbol_parser.hpp"

namespace tarvelline::parser {
namespace {

struct Holder {
    std::unique_ptr<SymbolParser> parser;
    bool borrowed = false;
};

class Borrow {
public:
    explicit Borrow(Holder& holder) : holder_(holder) {
        if (holder_.borrowed) throw std::logic_error("thread parser borrowed twice");
        holder_.borrowed = true;
        if (!holder_.parser) holder_.parser = std::make_unique<SymbolParser>();
    }
    // Clears only the flag and keeps the parser, so the thread's later calls reuse the languages
    // it already set up.
    ~Borrow() { holder_.borrowed = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    SymbolParser& parser() { return *holder_.parser; }

private:
    Holder& holder_;
};

}  // namespace

ParseResult<std::vector<model::Symbol>> parse_with_thread_parser(ThreadParser which, std::string_view text, Language language,
                                                          model::SymbolDetail detail,
                                                          std::vector<model::NamedProperty>* properties) {
    // Indexed by the ThreadParser value, so its three enumerators map to holders 0 to 2.
    thread_local std::array<Holder, 3> holders;
    Borrow borrow(holders[static_cast<std::size_t>(which)]);
    return borrow.parser().parse_symbols(text, language, detail, properties);
}

}  // namespace tarvelline::parser
