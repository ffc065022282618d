"""scan_security and Tarvelline.scan_security from Python: finding dicts, the two size limits and
which files each form looks at. The rules, the line filter and redaction are tested in the engine."""
import os

import pytest

import tarvelline
from tarvelline import Tarvelline, TarvellineError
from scan_fixtures import (FINDING_KEYS, SCAN_SIZE_LIMIT, SECURITY_SIZE_LIMIT, mask, quiet_home,
                           sparse, write, write_tree)  # noqa: F401

# Built here rather than written out, so that this file holds no token-shaped text.
GITHUB_TOKEN = "ghp_" + "Zq8" * 12
PASSWORD_LINE = 'password = "hunter2hunter2"\n'
PASSWORD_HIT = mask('password = "hunter2hunter2')


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    return root


def by_function(root):
    return tarvelline.scan_security(str(root))


def by_method(root):
    return Tarvelline(str(root)).scan_security()


BOTH_FORMS = pytest.mark.parametrize("scan", [by_function, by_method], ids=["function", "method"])


def password_finding(file, line=1):
    return {"file": file, "line": line, "severity": "High", "kind": "Password", "pattern": PASSWORD_HIT}


def hits(findings):
    return sorted((f["file"], f["line"], f["kind"]) for f in findings)


@BOTH_FORMS
def test_finding_dicts_in_line_then_rule_then_position_order(repo, scan):
    write(repo / "src/config.py", "\n".join([
        "import os",
        'password = "s3cr3tPassw0rd!"',
        '# password = "hiddenInComment1"',
        f'TOKEN = "{GITHUB_TOKEN}"',
        'urls = ["mysql://app:pw@db.local/app", "redis://:pw@cache.local/0", "redis://cache.local/1"]',
    ]))
    findings = scan(repo)
    assert all(list(f) == FINDING_KEYS for f in findings)
    assert findings == [
        {"file": "src/config.py", "line": 2, "severity": "High", "kind": "Password",
         "pattern": mask('password = "s3cr3tPassw0rd!')},
        {"file": "src/config.py", "line": 4, "severity": "Critical", "kind": "GitHub Token",
         "pattern": mask(GITHUB_TOKEN)},
        {"file": "src/config.py", "line": 4, "severity": "High", "kind": "Generic Secret",
         "pattern": mask(f'TOKEN = "{GITHUB_TOKEN}')},
        {"file": "src/config.py", "line": 5, "severity": "High", "kind": "Connection String",
         "pattern": mask("mysql://app:pw@db.local/app")},
        {"file": "src/config.py", "line": 5, "severity": "High", "kind": "Connection String",
         "pattern": mask("redis://:pw@cache.local/0")},
    ]
    assert findings[1]["pattern"] == "ghp_" + "*" * 32 + "8Zq8"


@BOTH_FORMS
def test_clean_repository_gives_an_empty_list(repo, scan):
    write(repo / "a.py", "def f():\n    return 1\n")
    assert scan(repo) == []


@pytest.mark.parametrize("size, function_reports, method_reports", [
    (SECURITY_SIZE_LIMIT, True, True),
    (SECURITY_SIZE_LIMIT + 1, False, True),   # above the function's 10 MiB, within the method's 50 MiB
    (SCAN_SIZE_LIMIT + 1, False, False),
])
def test_function_stops_at_ten_mebibytes_and_the_method_at_fifty(repo, size, function_reports, method_reports):
    sparse(repo / "big.txt", size, head=PASSWORD_LINE.encode())
    assert by_function(repo) == ([password_finding("big.txt")] if function_reports else [])
    assert by_method(repo) == ([password_finding("big.txt")] if method_reports else [])


# Paths that pack, scan, chunk and embed leave out by default: a secret there has leaked all the same.
TEST_AND_IGNORED_SECRETS = {
    "tests/test_app.py": PASSWORD_LINE,
    "conftest.py": PASSWORD_LINE,
    "web/app.test.js": PASSWORD_LINE,
    "pkg/testdata/server.pem": "-----BEGIN RSA " + "PRIVATE KEY-----\n",
    "node_modules/lib/index.js": PASSWORD_LINE,
    "package-lock.json": '{\n  "password": "hunter2hunter2"\n}\n',
    "logs/run.txt": PASSWORD_LINE,
}


def test_both_forms_cover_test_and_default_ignored_paths(repo):
    write_tree(repo, {"src/app.py": PASSWORD_LINE, ".env": PASSWORD_LINE, **TEST_AND_IGNORED_SECRETS})
    expected = sorted([(path, 1, "Password") for path in ["src/app.py", "tests/test_app.py", "conftest.py",
                                                          "web/app.test.js", "node_modules/lib/index.js",
                                                          "logs/run.txt"]]
                      + [("package-lock.json", 2, "Password"), ("pkg/testdata/server.pem", 1, "Private Key")])
    assert hits(by_function(repo)) == expected
    assert hits(by_method(repo)) == expected
    # The method looks at what the object holds: with hidden files loaded, .env too.
    tarv = Tarvelline(str(repo))
    tarv.load(True, True)
    assert hits(tarv.scan_security()) == sorted(expected + [(".env", 1, "Password")])


@BOTH_FORMS
def test_unreadable_text_and_links_out_of_the_root_report_nothing(tmp_path, repo, scan):
    write(repo / "latin1.txt", PASSWORD_LINE.encode() + b"caf\xe9\n")
    write(tmp_path / "private.txt", PASSWORD_LINE)
    os.symlink(tmp_path / "private.txt", repo / "outside.txt")
    os.symlink("../private.txt", repo / "escape.txt")
    os.symlink("gone.txt", repo / "dangling.txt")
    write(repo / "inside.txt", PASSWORD_LINE)
    os.symlink("inside.txt", repo / "alias.txt")
    assert hits(scan(repo)) == [("alias.txt", 1, "Password"), ("inside.txt", 1, "Password")]


@BOTH_FORMS
def test_file_as_root_reports_an_empty_file_path(tmp_path, scan):
    path = write(tmp_path / "settings.ini", "[db]\n" + PASSWORD_LINE)
    assert scan(path) == [password_finding("", 2)]


def test_missing_path_fails_inside_the_walk(tmp_path):
    with pytest.raises(TarvellineError) as raised:
        tarvelline.scan_security(str(tmp_path / "missing"))
    assert raised.value.args == ("Invalid repository path",)


def test_method_reports_from_the_held_repository_and_leaves_it_unchanged(repo):
    write(repo / "a.py", "a = 1\n")
    tarv = Tarvelline(str(repo))
    assert tarv.scan_security() == []
    files = tarv.files()
    write(repo / "b.py", PASSWORD_LINE)
    assert tarv.scan_security() == []
    assert tarv.files() == files
    tarv.load(False, True)
    assert tarv.scan_security() == [password_finding("b.py")]
