// How each name is called, as the call graph reads it: bare or on a
// receiver, the receivers that may name a module or class, and built-ins
// kept where they are called bare or on a plain name.
#include <gtest/gtest.h>

#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

// "name:ways:receivers" of each called name, in order: ways is b (bare), r
// (on a receiver), B (a built-in).
std::vector<std::string> forms(std::string_view text, Language language, std::string_view caller) {
    SymbolParser parser;
    auto result = parser.parse_symbols(text, language);
    EXPECT_TRUE(result.ok());
    std::vector<std::string> out;
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        if (s.name != caller) continue;
        for (const model::CalledName& c : s.called) {
            std::string form = c.name + ":" + (c.bare ? "b" : "") + (c.on_receiver ? "r" : "") + (c.builtin ? "B" : "") + ":";
            for (std::size_t i = 0; i < c.receivers.size(); ++i) form += (i ? "," : "") + c.receivers[i];
            out.push_back(form);
        }
    }
    return out;
}

struct FormCase {
    const char* what;
    Language language;
    std::string text;
    std::string caller;
    std::vector<std::string> expected;
};

TEST(ParserCalledNames, Forms) {
    const FormCase cases[] = {
        {"python module and value receivers, a built-in bare and on a value", Language::Python,
         "def f(v):\n    helpers.url_for()\n    v.update()\n    self.x().url_for()\n    len(v)\n    v.print()\n",
         "f", {"url_for:r:helpers", "update:r:v", "x:r:self", "len:bB:", "print:rB:v"}},
        {"javascript member and bare calls", Language::JavaScript,
         "function f() {\n  _.each(1);\n  this.g();\n  h();\n  a.b.c();\n  JSON.parse(x);\n  x.push(1);\n}\n", "f",
         {"each:r:_", "g:r:f", "h:b:", "c:r:a.b", "parse:rB:JSON", "push:rB:x"}},
        {"javascript this names the object of a member function, not of a callback", Language::JavaScript,
         "var o = {\n  m: function () {\n    this.g();\n    list.each(function () {\n      this.h();\n"
         "    });\n    a.b.push(1);\n    a().c();\n  }\n};\n",
         "m", {"g:r:o", "each:r:list", "h:r:", "c:r:", "a:b:"}},
        {"go package and bare calls", Language::Go, "package p\nfunc f() {\n\tpkg.F()\n\tg()\n\tfmt.Println()\n}\n", "f",
         {"F:r:pkg", "g:b:", "Println:rB:fmt"}},
        {"rust method, path and macro calls", Language::Rust,
         "fn f(rt: Rt) {\n    rt.block_on(x);\n    a::b();\n    g();\n    x.unwrap();\n    vec![1];\n    y.f::<u8>();\n}\n",
         "f", {"block_on:r:", "a::b:b:", "g:b:", "vec!:bB:", "f:r:"}},
        // A code template holds the generated code's calls (a span before
        // `=>` is the caller's own); other macros' arguments are calls.
        {"rust code templates, by name and through a path, beside other macros", Language::Rust,
         "fn f() {\n    quote! { Arg::num_args(1) };\n    quote::quote_spanned!(s.span() => g(x));\n"
         "    syn::parse_quote! { h() };\n    ready!(self.flush_buf(cx));\n    my_quote!(k());\n}\n",
         "f", {"quote!:b:", "quote::quote_spanned!:b:", "span:r:", "syn::parse_quote!:b:", "ready!:b:", "flush_buf:r:",
               "my_quote!:b:", "k:b:"}},
        {"c++ member, pointer, qualified and bare calls", Language::Cpp,
         "void f(P p_, P* q) {\n  p_.reset();\n  q->size();\n  ns::g();\n  strlen(s);\n  q->strlen();\n}\n", "f",
         {"reset:r:", "size:r:", "ns::g:b:", "strlen:bB:"}},
        {"java built-ins through a class, on a value and bare", Language::Java,
         "class A {\n  void f(String s) {\n    StringUtils.isEmpty(s);\n    s.isEmpty();\n    isEmpty(s);\n"
         "    o.run();\n    this.toString();\n  }\n}\n",
         "f", {"isEmpty:brB:StringUtils,s", "run:r:"}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(forms(c.text, c.language, c.caller), c.expected);
    }
}

// The names a symbol lists as its calls are those of before: built-ins are
// left out wherever they are called, even where the graph keeps them.
TEST(ParserCalledNames, CallsLeaveBuiltinsOut) {
    const Details d = definition("def f(x=make()):\n    print(x)\n    helpers.len(x)\n", Language::Python,
                                 K::Function, "f");
    EXPECT_EQ(d.calls, std::vector<std::string>{"make"});
}

}  // namespace
}  // namespace tarvelline::parser::details_test
