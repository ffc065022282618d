#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tarvelline::index {

// Where `name` is called on `line`: the byte offset of the first occurrence
// that starts a word (the character before it is no letter, digit or "_"), is
// followed, past any white space, by "(" (a generic argument list may come
// right after the name: `f<T>(`, `f::<T>(`), and is not preceded by a definition
// keyword (the text before it, trimmed, ends in "fn", "def", "func" or
// "function", a plain suffix test). A rejected occurrence is retried from the
// next character, so overlapping occurrences are tried too. Nothing for an
// empty name or when no occurrence qualifies. A text heuristic: it does not
// parse the line.
std::optional<std::uint32_t> find_call_column(std::string_view line, std::string_view name);

// find_call_column over the occurrences at byte positions p for which
// accept(p) is true as well. A generic argument list that runs past the end of
// `line` may go on in `next_line` (`f<A,` then `B>(x)`).
std::optional<std::uint32_t> find_call_column(std::string_view line, std::string_view name,
                                              const std::function<bool(std::size_t)>& accept,
                                              std::string_view next_line = {});

// The outcome of looking for a function's own declarator on a line.
struct DeclaratorSearch {
    std::optional<std::uint32_t> column;  // where the declarator names the function
    bool decided = false;                 // the line held the name: the search is over
};

// Where a function named `name` declares itself on `line` (`fn f(`, `def f(`,
// `A::f(`, `Foo<T>::Foo(`), among the occurrences at positions p for which
// accept(p) is true: the first occurrence of the name as a whole word that is
// no qualifier (followed by "::"), when it is written as find_call_column
// reads a call, a definition keyword before it allowed. A first word written
// otherwise (`def size: Int = inner.size()`) decides that there is none.
DeclaratorSearch find_declarator_column(std::string_view line, std::string_view name,
                                        const std::function<bool(std::size_t)>& accept,
                                        std::string_view next_line = {});

// Whether the occurrence of a name at byte position p of `line` is written
// right after `qualifier` and "::" or "." (`A::new`, `a::f`, `A.f`), the
// qualifier a whole word; generic arguments of the qualifier or the name may
// come between (`Foo<int>::make`, `A::<u32>::new`, `A.<T>f`).
bool written_after_qualifier(std::string_view line, std::size_t p, std::string_view qualifier);

// Whether the occurrence of a name at byte position p of `line` is written
// bare: the text before it, past white space, ends neither in "." nor in "::"
// (`f(` and `x = f(`, not `a.f(` or `a::f(`).
bool written_bare(std::string_view line, std::size_t p);

}  // namespace tarvelline::index
