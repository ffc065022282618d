"""get_call_sites_with_context puts each caller's site on the call as it is
written: not in a string or comment, and after the callee's own type, class or
module where the callee has one."""
import pytest

import tarvelline
from index_query_fixtures import write_source

RUST_MAIN = """mod a;
mod b;
mod over;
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

# Callers that share their callee's name (an override calling its base, a
# recursive function), a generic qualifier and a type named in a signature.
CPP_OVER = """struct Base {
    virtual int size() const { return 0; }
    virtual int area() const { return 1; }
};
struct Derived : Base {
    int size() const override;
    int area() const override { return Base::area() + 1; }
};
int Derived::size() const {
    int extra = 2;
    return Base::size() + extra;
}
struct Inner {
    int length() const { return 3; }
};
struct Wrapper {
    int length() const;
    Inner inner_;
};
int Wrapper::length() const {
    int extra = 1;
    return inner_.length() + extra;
}
int count(int n, int acc) { return n == 0 ? acc : count(n - 1, acc + 1); }
int count(int n) {
    return count(n, 0);
}
namespace internal {
template <typename T>
struct Holder {
    explicit Holder(T v) : v_(v) {}
    T v_;
};
}
template <typename T>
internal::Holder<T> MakeHolder(T v) {
    return internal::Holder<T>(v);
}
struct Other {
    static int make() { return 0; }
};
template <typename T>
struct Box {
    static int make() { return 7; }
};
int use_boxes() {
    int a = Other::make();
    int b = Box<int>::make();
    return a + b;
}
namespace ns {
template <typename A, typename B>
int relocate(A a, B b) { return 0; }
}
struct Target {
    int relocate(int x) const;
};
int Target::relocate(int x) const {
    return ns::relocate<int,
                        int>(x, x);
}
"""

JAVA_OVER = """class Base {
    int weight() { return 0; }
    int area() { return 1; }
}
class Derived extends Base {
    @Override
    int weight() {
        return super.weight() + 1;
    }
    @Override
    int area() { return super.area() + 1; }
    static int count(int n, int acc) { return n == 0 ? acc : count(n - 1, acc + 1); }
    @SuppressWarnings({"unchecked", "rawtypes"})
    static int count(int n) {
        return count(n, 0);
    }
}
class Maker {
    static <T> T make() { return (T) null; }
}
class Other {
    static <T> T make() { return null; }
}
interface Sink {
    void accept(int t);
}
class Pipeline {
    Sink downstream;
    Sink wrap() {
        return new Sink() {
            @Override
            public void accept(int t) {
                downstream.accept(t + 1);
            }
        };
    }
}
class Use {
    void run() {
        Object a = Other.make();
        Object b = Maker.<String>make();
    }
}
"""

PY_OVER = """class Base:
    def size(self):
        return 0

    def area(self):
        return 1


class Derived(Base):
    def size(self):
        extra = 1
        return Base.size(self) + extra

    def area(self): return Base.area(self) + 1


def count(n):
    return n


class Counter:
    def count(self, n):
        return count(n) + 1


def run(x=count(2)):
    return x
"""

RUST_OVER = """pub struct RwLock<T>(T);
impl<T> RwLock<T> {
    pub fn new(v: T) -> Self { RwLock(v) }
}
pub struct Builder;
impl Builder {
    pub fn new() -> Self { Builder }
}
pub struct Inner;
impl Inner {
    pub fn len(&self) -> usize { 0 }
    pub fn width(&self) -> usize { 1 }
}
pub struct Outer { inner: Inner }
impl Outer {
    pub fn len(&self) -> usize {
        let extra = 1;
        self.inner.len() + extra
    }
    pub fn width(&self) -> usize { self.inner.width() }
}
pub fn depth(n: u32) -> u32 {
    n
}
pub struct Counter;
impl Counter {
    pub fn depth(&self, n: u32) -> u32 {
        depth(n) + 1
    }
}
pub fn build() -> u32 {
    let _b = Builder::new();
    let _l = RwLock::<u32>::new(0);
    0
}
"""

GO_OVER = """package main

type Inner struct{}

func (i Inner) Size() int { return 0 }

func (i Inner) Width() int { return 1 }

type Outer struct{ inner Inner }

func (o Outer) Size() int {
	extra := 1
	return o.inner.Size() + extra
}

func (o Outer) Width() int { return o.inner.Width() }

func Count(n int) int { return n }

type Counter struct{}

func (c Counter) Count(n int) int {
	return Count(n) + 1
}
"""

JS_OVER = """class Base {
  size() { return 0; }
  area() {
    return 1;
  }
}
class Derived extends Base {
  size() {
    const extra = 1;
    return super.size() + extra;
  }
  area() { return super.area() + 1; }
}
function count(n) {
  return n;
}
class Counter {
  count(n) {
    return count(n) + 1;
  }
}
"""

FILES = {"src/main.rs": RUST_MAIN, "src/a.rs": "pub fn f() {}\n", "src/b.rs": "pub fn f() {}\n",
         "app.py": PY_APP, "app.cpp": CPP_APP, "over.cpp": CPP_OVER, "Over.java": JAVA_OVER, "over.py": PY_OVER,
         "src/over.rs": RUST_OVER, "over.go": GO_OVER, "over.js": JS_OVER}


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


def symbol_at(repo, name, path, text):
    """The symbol `name` of `path` whose span holds the line `text`, the innermost."""
    number = line_of(FILES[path], text)
    found = [s for s in tarvelline.find_symbol(repo, name)
             if s["file"] == path and s["line"] <= number <= s["end_line"]]
    assert found, (name, path, text)
    return min(found, key=lambda s: s["end_line"] - s["line"])


# (name, callee: file and a line of its definition, caller: file, name and a
# line of its definition, text of the call line)
SAME_NAME_CASES = [
    ("C++ out-of-line override, call on a later line", "size", ("over.cpp", "virtual int size"),
     ("over.cpp", "size", "int Derived::size"), "return Base::size() + extra;"),
    ("C++ out-of-line method calling a member of its name", "length", ("over.cpp", "int length() const { return 3; }"),
     ("over.cpp", "length", "int Wrapper::length"), "return inner_.length() + extra;"),
    ("C++ one-line override", "area", ("over.cpp", "virtual int area"),
     ("over.cpp", "area", "int area() const override"), "int area() const override { return Base::area() + 1; }"),
    ("C++ overload delegating", "count", ("over.cpp", "int count(int n, int acc)"),
     ("over.cpp", "count", "int count(int n) {"), "return count(n, 0);"),
    ("C++ constructor named in the return type", "Holder", ("over.cpp", "explicit Holder"),
     ("over.cpp", "MakeHolder", "MakeHolder(T v)"), "return internal::Holder<T>(v);"),
    ("C++ generic qualifier", "make", ("over.cpp", "return 7;"), ("over.cpp", "use_boxes", "int use_boxes"),
     "int b = Box<int>::make();"),
    ("C++ call whose generic arguments go on to the next line", "relocate", ("over.cpp", "int relocate(A a, B b)"),
     ("over.cpp", "relocate", "int Target::relocate"), "return ns::relocate<int,"),
    ("Java override, call on a later line", "weight", ("Over.java", "int weight() { return 0; }"),
     ("Over.java", "weight", "return super.weight() + 1;"), "return super.weight() + 1;"),
    ("Java one-line override", "area", ("Over.java", "int area() { return 1; }"),
     ("Over.java", "area", "return super.area() + 1;"), "int area() { return super.area() + 1; }"),
    ("Java overload delegating, after an annotation with braces", "count", ("Over.java", "static int count(int n, int acc)"),
     ("Over.java", "count", "static int count(int n) {"), "return count(n, 0);"),
    ("Java generic method qualifier", "make", ("Over.java", "return (T) null;"), ("Over.java", "run", "void run()"),
     "Object b = Maker.<String>make();"),
    ("Java method declared in an anonymous class inside the caller", "accept", ("Over.java", "void accept(int t);"),
     ("Over.java", "wrap", "Sink wrap()"), "downstream.accept(t + 1);"),
    ("Python override, call on a later line", "size", ("over.py", "return 0"), ("over.py", "size", "extra = 1"),
     "return Base.size(self) + extra"),
    ("Python one-line override", "area", ("over.py", "return 1"), ("over.py", "area", "def area(self): return"),
     "def area(self): return Base.area(self) + 1"),
    ("Python method calling a function of its name", "count", ("over.py", "def count(n)"),
     ("over.py", "count", "def count(self, n)"), "return count(n) + 1"),
    ("Python default argument, a call in the signature", "count", ("over.py", "def count(n)"),
     ("over.py", "run", "def run"), "def run(x=count(2)):"),
    ("Rust method calling a namesake, later line", "len", ("src/over.rs", "pub fn len(&self) -> usize { 0 }"),
     ("src/over.rs", "len", "let extra = 1;"), "self.inner.len() + extra"),
    ("Rust one-line method calling a namesake", "width", ("src/over.rs", "pub fn width(&self) -> usize { 1 }"),
     ("src/over.rs", "width", "{ self.inner.width() }"), "pub fn width(&self) -> usize { self.inner.width() }"),
    ("Rust method calling a function of its name", "depth", ("src/over.rs", "pub fn depth(n"),
     ("src/over.rs", "depth", "pub fn depth(&self"), "depth(n) + 1"),
    ("Rust turbofish qualifier", "new", ("src/over.rs", "pub fn new(v: T)"), ("src/over.rs", "build", "pub fn build"),
     "let _l = RwLock::<u32>::new(0);"),
    ("Go method calling a namesake, later line", "Size", ("over.go", "func (i Inner) Size"),
     ("over.go", "Size", "extra := 1"), "return o.inner.Size() + extra"),
    ("Go one-line method calling a namesake", "Width", ("over.go", "func (i Inner) Width"),
     ("over.go", "Width", "func (o Outer) Width"), "func (o Outer) Width() int { return o.inner.Width() }"),
    ("Go method calling a function of its name", "Count", ("over.go", "func Count"),
     ("over.go", "Count", "func (c Counter) Count"), "return Count(n) + 1"),
    ("JS override, call on a later line", "size", ("over.js", "size() { return 0; }"),
     ("over.js", "size", "const extra = 1;"), "return super.size() + extra;"),
    ("JS one-line override", "area", ("over.js", "return 1;"), ("over.js", "area", "area() { return super"),
     "area() { return super.area() + 1; }"),
    ("JS method calling a function of its name", "count", ("over.js", "function count"),
     ("over.js", "count", "  count(n) {"), "return count(n) + 1;"),
]


@pytest.mark.parametrize("name, callee, caller, call_text", [c[1:] for c in SAME_NAME_CASES],
                         ids=[c[0] for c in SAME_NAME_CASES])
def test_call_site_is_not_in_the_signature(repo, name, callee, caller, call_text):
    callee_symbol = symbol_at(repo, name, *callee)
    caller_file, caller_name, caller_text = caller
    caller_symbol = symbol_at(repo, caller_name, caller_file, caller_text)
    sites = [s for s in tarvelline.get_call_sites_with_context(repo, name, 0, 0)
             if s["callee_id"] == callee_symbol["id"] and s["caller_id"] == caller_symbol["id"]]
    assert len(sites) == 1
    site = sites[0]
    lines = FILES[caller_file].split("\n")
    assert site["line"] == line_of(FILES[caller_file], call_text)
    # The call, which is the name's last occurrence on that line, not a declarator before it.
    assert site["column"] == lines[site["line"] - 1].rindex(name)


# Calls written under a name other than the callee's: an import alias, an
# object's property that names the callee. The callee's own name is written in
# these files only where it is no call (the import, a docstring, a comment),
# and the callers' first lines call nothing.
RENAMED_FILES = {
    "pkg/__init__.py": "",
    "pkg/utils.py": "def is_prepared(req):\n    return True\n",
    "pkg/clients.py": "class Client:\n    pass\n",
    "pkg/models.py": '''from .utils import is_prepared as _is_prepared


def prepare(req):
    """Checks is_prepared(req) first."""
    x = 1
    assert _is_prepared(req)
    return x
''',
    "pkg/plain.py": '''from .utils import is_prepared


def check(req):
    x = 1
    return is_prepared(req)
''',
    "pkg/app.py": '''class App:
    client_class = None

    def test_client(self):
        cls = self.client_class
        if cls is None:
            from .clients import Client as cls
        return cls(self)

    def redirect(self, location):
        return location
''',
    "pkg/helpers.py": '''from werkzeug.utils import redirect as _wz_redirect


def go_to(location, app=None):
    if app:
        return app.redirect(location)
    return _wz_redirect(location)
''',
    "web/parser.js": "export function baseParse(text) {\n  return text;\n}\nexport function warn(msg) {\n  return msg;\n}\n",
    "web/use.js": '''import { baseParse as parse, warn } from './parser'
const logger = { log: warn }

function go(t) {
  // baseParse(t) would do too
  return parse(t);
}

function report(m) {
  const y = 2;
  logger.log(m);
}
''',
    "web/u.js": "import { warn as w } from './parser'\nexport const utils = { say: w }\n",
    "web/use2.js": '''import { utils as u } from './u'

function shout(m) {
  const z = 3;
  u.say(m);
}
''',
    "Cargo.toml": '[package]\nname = "fx"\nversion = "0.1.0"\n',
    "src/m.rs": "pub fn f() {}\n",
    "src/lib.rs": '''mod m;
use crate::m::f as g;

pub fn run() {
    let x = 1;
    g();
}

pub fn plain() {
    let y = 2;
    m::f();
}
''',
}


@pytest.fixture(scope="module")
def renamed_repo(tmp_path_factory):
    root = tmp_path_factory.mktemp("renamed")
    for path, text in RENAMED_FILES.items():
        write_source(str(root), path, text)
    tarvelline.build_index(str(root))
    return str(root)


# (name, callee and its file, caller's file and name, text of the call line, the name the call writes)
RENAMED_CASES = [
    ("Python alias", "is_prepared", "pkg/utils.py", ("pkg/models.py", "prepare"), "assert _is_prepared(req)",
     "_is_prepared"),
    ("Python alias imported inside the function", "Client", "pkg/clients.py", ("pkg/app.py", "test_client"),
     "return cls(self)", "cls"),
    ("Python call by its own name", "is_prepared", "pkg/utils.py", ("pkg/plain.py", "check"),
     "return is_prepared(req)", "is_prepared"),
    ("Python call by its own name beside an alias of it from outside", "redirect", "pkg/app.py",
     ("pkg/helpers.py", "go_to"), "return app.redirect(location)", "redirect"),
    ("JavaScript alias", "baseParse", "web/parser.js", ("web/use.js", "go"), "return parse(t);", "parse"),
    ("JavaScript property of the file's object", "warn", "web/parser.js", ("web/use.js", "report"),
     "logger.log(m);", "log"),
    ("JavaScript property of an imported object", "warn", "web/parser.js", ("web/use2.js", "shout"),
     "u.say(m);", "say"),
    ("Rust alias", "f", "src/m.rs", ("src/lib.rs", "run"), "    g();", "g"),
    ("Rust call by its own name", "f", "src/m.rs", ("src/lib.rs", "plain"), "m::f();", "f"),
]


@pytest.mark.parametrize("name, callee_file, caller, call_text, written", [c[1:] for c in RENAMED_CASES],
                         ids=[c[0] for c in RENAMED_CASES])
def test_renamed_call_site_is_at_the_call(renamed_repo, name, callee_file, caller, call_text, written):
    caller_file, caller_name = caller
    [callee] = [s for s in tarvelline.find_symbol(renamed_repo, name) if s["file"] == callee_file]
    sites = [s for s in tarvelline.get_call_sites_with_context(renamed_repo, name, 0, 0)
             if s["callee_id"] == callee["id"] and s["file"] == caller_file and s["caller"] == caller_name]
    assert len(sites) == 1
    site = sites[0]
    text = RENAMED_FILES[caller_file]
    line = text.split("\n")[site["line"] - 1]
    assert site["line"] == line_of(text, call_text)
    assert site.get("column") == line.index(written + "(")
    assert site["context"] == ">%4d | %s" % (site["line"], line)
