/*
 * Answers whether a callee name is a common built-in of a language by binary search in one sorted
 * list per language. Each list is written in any order and sorted by `sorted` during constant
 * evaluation, and a static_assert rejects lists with empty slots. is_builtin_callee picks the list
 * by language: JavaScript and TypeScript share one list, and C and C++ share another.
 */
#include "parser/details/builtin_callees.hpp"

#include <algorithm>
#include <array>

namespace tarvelline::parser::details {
namespace {

// Sorting at compile time lets each list be written grouped by length while still giving
// binary_search the ordered range it needs. N must equal the number of names given, since more
// initializers than N do not compile.
template <std::size_t N>
constexpr std::array<std::string_view, N> sorted(std::array<std::string_view, N> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// For example, is_builtin_callee(Language::Python, "len") finds "len" here and returns true, while
// "Len" is not listed.
constexpr auto kPython = sorted<38>({
    "abs", "bin", "chr", "hex", "int", "len", "map", "max", "min", "oct", "ord", "set", "str", "sum", "zip",
    "bool", "dict", "iter", "list", "next", "open", "type", "float", "input", "print", "range", "round", "super",
    "tuple", "filter", "format", "sorted", "getattr", "hasattr", "setattr", "reversed", "enumerate", "isinstance"});
constexpr auto kJavaScript = sorted<32>({
    "log", "map", "pop", "JSON", "find", "join", "push", "warn", "error", "parse", "shift", "slice", "split",
    "filter", "reduce", "splice", "console", "forEach", "indexOf", "replace", "unshift", "valueOf", "includes",
    "parseInt", "toString", "findIndex", "stringify", "parseFloat", "setTimeout", "setInterval", "clearTimeout",
    "clearInterval"});
// Rust macro names carry their "!", matching the names calls.cpp records for macro invocations, so
// "println!" is a built-in but a function named "println" is not.
constexpr auto kRust = sorted<31>({
    "ok", "err", "map", "from", "into", "iter", "none", "some", "vec!", "clone", "info!", "warn!", "debug!",
    "error!", "expect", "filter", "panic!", "print!", "trace!", "unwrap", "assert!", "collect", "default",
    "eprint!", "format!", "println!", "eprintln!", "into_iter", "to_string", "assert_eq!", "assert_ne!"});
constexpr auto kGo = sorted<16>({
    "cap", "fmt", "len", "new", "copy", "make", "close", "panic", "print", "Errorf", "Printf", "append", "delete",
    "Println", "Sprintf", "recover"});
constexpr auto kJava = sorted<20>({
    "add", "get", "set", "size", "wait", "clone", "print", "equals", "notify", "printf", "remove", "isEmpty",
    "println", "valueOf", "contains", "getClass", "hashCode", "iterator", "parseInt", "toString"});
// Shared by C and C++, so stream names such as "cout" count as built-ins in C files too.
constexpr auto kC = sorted<16>({
    "cin", "cerr", "clog", "cout", "endl", "free", "scanf", "malloc", "memcpy", "memset", "printf", "sizeof",
    "strcat", "strcmp", "strcpy", "strlen"});
constexpr auto kCSharp = sorted<14>({
    "Add", "Clear", "Count", "Write", "Equals", "Remove", "ToList", "GetType", "ToArray", "Contains", "ReadLine",
    "ToString", "WriteLine", "GetHashCode"});
constexpr auto kRuby = sorted<18>({
    "p", "map", "all?", "any?", "each", "find", "gets", "nil?", "puts", "size", "print", "empty?", "inject",
    "length", "reduce", "reject", "select", "include?"});
constexpr auto kPHP = sorted<15>({
    "echo", "array", "count", "empty", "isset", "print", "strlen", "strpos", "substr", "explode", "implode",
    "print_r", "var_dump", "json_decode", "json_encode"});
constexpr auto kKotlin = sorted<17>({
    "let", "map", "run", "also", "with", "apply", "mapOf", "print", "setOf", "equals", "filter", "listOf",
    "forEach", "println", "hashCode", "readLine", "toString"});
constexpr auto kSwift = sorted<11>({
    "map", "dump", "count", "print", "append", "filter", "reduce", "forEach", "isEmpty", "contains",
    "debugPrint"});
constexpr auto kScala = sorted<11>({
    "map", "fold", "print", "filter", "reduce", "collect", "flatMap", "foreach", "println", "foldLeft",
    "foldRight"});

// A list shorter than its declared size would be padded with empty names.
template <std::size_t N>
constexpr bool all_named(const std::array<std::string_view, N>& names) {
    for (std::string_view name : names) {
        if (name.empty()) return false;
    }
    return true;
}
// The build fails here if any list was given fewer names than its declared size.
static_assert(all_named(kPython) && all_named(kJavaScript) && all_named(kRust) && all_named(kGo) &&
              all_named(kJava) && all_named(kC) && all_named(kCSharp) && all_named(kRuby) && all_named(kPHP) &&
              all_named(kKotlin) && all_named(kSwift) && all_named(kScala));

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    // Compares with std::string_view ordering, the same ordering `sorted` produced, so the search
    // and the sort agree.
    return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace

bool is_builtin_callee(Language language, std::string_view name) noexcept {
    switch (language) {
        case Language::Python: return listed(kPython, name);
        case Language::JavaScript:
        case Language::TypeScript: return listed(kJavaScript, name);
        case Language::Rust: return listed(kRust, name);
        case Language::Go: return listed(kGo, name);
        case Language::Java: return listed(kJava, name);
        case Language::C:
        case Language::Cpp: return listed(kC, name);
        case Language::CSharp: return listed(kCSharp, name);
        case Language::Ruby: return listed(kRuby, name);
        case Language::PHP: return listed(kPHP, name);
        case Language::Kotlin: return listed(kKotlin, name);
        case Language::Swift: return listed(kSwift, name);
        case Language::Scala: return listed(kScala, name);
        // Bash, Haskell, Lua and the other languages without a list treat no callee name as a
        // built-in.
        default: return false;
    }
}

}  // namespace tarvelline::parser::details
