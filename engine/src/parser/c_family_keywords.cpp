#include "parser/c_family_keywords.hpp"

#include <algorithm>
#include <array>

namespace tarvelline::parser {
namespace {

// The keywords of C up to C23, the older spellings of the underscored ones
// included: no C program can define a function or type under any of them.
constexpr auto kC = std::to_array<std::string_view>({
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "auto", "bool",
    "break", "case", "char", "const", "constexpr", "continue", "default", "do", "double", "else", "enum", "extern",
    "false", "float", "for", "goto", "if", "inline", "int", "long", "nullptr", "register", "restrict", "return",
    "short", "signed", "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
});

// The keywords of C++ up to C++23 with the alternative spellings of operators.
// Identifiers that mean something only in places (final, override, import,
// module) name functions legitimately and are not here.
constexpr auto kCpp = std::to_array<std::string_view>({
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char16_t", "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
});

static_assert(std::is_sorted(kC.begin(), kC.end()) && std::is_sorted(kCpp.begin(), kCpp.end()));

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view name) {
    return std::binary_search(words.begin(), words.end(), name);
}

}  // namespace

bool is_c_family_keyword(Language language, std::string_view name) noexcept {
    switch (language) {
        case Language::C: return listed(kC, name);
        case Language::Cpp: return listed(kCpp, name);
        default: return false;
    }
}

}  // namespace tarvelline::parser
