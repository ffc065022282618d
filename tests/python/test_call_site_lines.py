"""get_call_sites_with_context puts each caller's site on the call as it is
written: not in a string or comment, and after the callee's own type, class or
module where the callee has one."""
import pytest

import tarvelline
from index_query_fixtures import write_source

RUST_MAIN = """mod a;
mod b;
struct A;
struct B;
impl A {
    fn new() -> A { A }
}
impl<T> Clone for Wrapper<T> {
    fn clone(&self) -> Self { Wrapper::make() }
}
impl B {
    fn new() -> B { B }
}
struct Wrapper<T>(T);
fn main() {
    let v: Vec<u8> = Vec::new();
    let text = "A::new() in a string";
    // B::new() in a comment
    let x = A::new();
    let y = B::new();
    b::f();
    a::f();
    let w = Wrapper(1).clone();
}
"""

PY_APP = """class A:
    def f(self):
        return 1


class B:
    def f(self):
        return 2


def foo():
    pass


def shown():
    return f"{foo()}"


def main():
    s = "call foo() here"
    # foo() in a comment
    foo()
    B.f(None)
    A.f(None)
"""

CPP_APP = """int twice(int x) { return 2 * x; }

int run() {
    const char* s = "twice(1)";
    /* twice(2) */
    // twice(3)
    return twice(4);
}
"""

FILES = {"src/main.rs": RUST_MAIN, "src/a.rs": "pub fn f() {}\n", "src/b.rs": "pub fn f() {}\n",
         "app.py": PY_APP, "app.cpp": CPP_APP}


@pytest.fixture(scope="module")
def repo(tmp_path_factory):
    root = tmp_path_factory.mktemp("sites")
    for path, text in FILES.items():
        write_source(str(root), path, text)
    tarvelline.build_index(str(root))
    return str(root)


def line_of(text, needle):
    [number] = [n for n, line in enumerate(text.split("\n"), 1) if needle in line]
    return number


# (name, callee's file, callee's definition line text, caller's file and name, text of the call line)
CASES = [
    ("A::new after Vec::new and a string", "new", "src/main.rs", "fn new() -> A", ("src/main.rs", "main"), "let x = A::new();"),
    ("B::new after a comment", "new", "src/main.rs", "fn new() -> B", ("src/main.rs", "main"), "let y = B::new();"),
    ("a::f after b::f", "f", "src/a.rs", "pub fn f", ("src/main.rs", "main"), "a::f();"),
    ("b::f", "f", "src/b.rs", "pub fn f", ("src/main.rs", "main"), "b::f();"),
    ("a Python call after a string and a comment", "foo", "app.py", "def foo", ("app.py", "main"), "    foo()"),
    ("a call only inside an f-string's braces", "foo", "app.py", "def foo", ("app.py", "shown"), "return f\"{foo()}\""),
    ("A.f after B.f", "f", "app.py", "return 1", ("app.py", "main"), "A.f(None)"),
    ("a C++ call after strings and comments", "twice", "app.cpp", "int twice", ("app.cpp", "run"), "return twice(4)"),
]


@pytest.mark.parametrize("name, callee_file, callee_text, caller, call_text", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_call_site_is_at_the_call(repo, name, callee_file, callee_text, caller, call_text):
    caller_file, caller_name = caller
    callee_line = line_of(FILES[callee_file], callee_text)
    [callee] = [s for s in tarvelline.find_symbol(repo, name)
                if s["file"] == callee_file and s["line"] <= callee_line <= s["end_line"]]
    sites = [s for s in tarvelline.get_call_sites_with_context(repo, name, 0, 0)
             if s["callee_id"] == callee["id"] and s["file"] == caller_file and s["caller"] == caller_name]
    assert len(sites) == 1
    site = sites[0]
    line = FILES[caller_file].split("\n")[site["line"] - 1]
    assert site["line"] == line_of(FILES[caller_file], call_text)
    assert line[site["column"]:].startswith(name)
    assert site["context"] == ">%4d | %s" % (site["line"], line)
