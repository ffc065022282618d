"""The shipped type stubs describe the module exactly as it is at run time."""
import ast
import inspect

import pytest

STUB_NAME = "__init__.pyi"


@pytest.fixture
def stub(package_root):
    tree = ast.parse((package_root / "tarvelline" / STUB_NAME).read_text())
    functions, classes, names = {}, {}, set()
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            functions[node.name] = node
        elif isinstance(node, ast.ClassDef):
            classes[node.name] = {n.name: n for n in node.body if isinstance(n, ast.FunctionDef)}
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return functions, classes, names | set(functions) | set(classes)


def stub_parameters(node, skip_first=False):
    """(name, default) pairs of a stubbed def, defaults as Python values."""
    args = node.args.args[1:] if skip_first else node.args.args
    defaults = [None] * (len(args) - len(node.args.defaults)) + list(node.args.defaults)
    out = []
    for arg, default in zip(args, defaults):
        out.append((arg.arg, inspect.Parameter.empty if default is None else ast.literal_eval(default)))
    return out


def runtime_parameters(obj, skip_first=False):
    params = list(inspect.signature(obj).parameters.values())
    if skip_first:
        params = params[1:]
    return [(p.name, p.default) for p in params]


def test_every_public_name_is_stubbed(tv, stub):
    _, _, names = stub
    assert set(tv.__all__) <= names
    assert names <= set(tv.__all__)


def test_function_parameters_match_the_runtime_signatures(tv, stub):
    functions, _, _ = stub
    for name, node in functions.items():
        assert runtime_parameters(getattr(tv, name)) == stub_parameters(node), name


@pytest.mark.parametrize("class_name", ["Tarvelline", "GitRepo"])
def test_class_methods_match_the_runtime_signatures(tv, stub, class_name):
    _, classes, _ = stub
    cls = getattr(tv, class_name)
    stubbed = classes[class_name]
    public = {n for n, v in vars(cls).items() if not n.startswith("_") and callable(v)}
    assert public == set(stubbed) - {"__new__"}
    for name in public:
        assert runtime_parameters(getattr(cls, name), skip_first=True) == stub_parameters(stubbed[name], True), name
    # The constructor's own signature comes from the class's text signature.
    assert runtime_parameters(cls) == stub_parameters(stubbed["__new__"], True)


def test_package_is_marked_typed(package_root):
    assert (package_root / "tarvelline" / "py.typed").is_file()
