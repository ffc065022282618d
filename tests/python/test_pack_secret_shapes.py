"""Which texts pack masks, in every output format: literal secrets in the usual assignment shapes and in the
string forms of the languages, and an example of every rule are hidden; code that assigns a variable named
password or token, and database URLs without a password, are packed as they are."""
import json

import pytest

import tarvelline

FORMATS = ["xml", "markdown", "json", "yaml", "toon", "plain"]


def alnum(n):
    chars = "aB3dE5gH7jK9mN1pQ2sT4vW6yZ8"
    return "".join(chars[i % len(chars)] for i in range(n))


# (file, line, secret): `secret` is the part of `line` that must not reach the packed text. Token-shaped
# texts are assembled at run time so that this file holds none.
GITHUB_PAT = "ghp_" + alnum(36)
PRIVATE_KEY_BODY = "MIIEow" + alnum(58)
SECRETS = [
    # Assignment shapes: quoted values, .env, YAML, INI.
    ("settings.py", 'password = "S3cr3t-P4ss!"', "S3cr3t-P4ss!"),
    ("app.env", "PASSWORD=hunter2hunter2", "hunter2hunter2"),
    ("config.yaml", "password: Sup3r$ecretValue", "Sup3r$ecretValue"),
    ("db.py", "db_password='x9!Kq2#mZ'", "x9!Kq2#mZ"),
    ("auth.py", 'token = "' + GITHUB_PAT + '"', GITHUB_PAT),
    ("ci.yaml", "api_token: AbCdEf0123456789AbCdEf01", "AbCdEf0123456789AbCdEf01"),
    ("deploy.env", "SECRET_TOKEN=0a1b2c3d4e5f6a7b8c9d0e1f", "0a1b2c3d4e5f6a7b8c9d0e1f"),
    ("my.ini", "password = hunter2hunter2", "hunter2hunter2"),
    ("login.html", "<td>Password:</td><td>hunter2hunter2</td>", "hunter2hunter2"),
    # One example of every rule.
    ("rules/aws_key.txt", "id AKIA" + "ABCDEFGHIJ234567", "AKIA" + "ABCDEFGHIJ234567"),
    ("rules/aws_secret.txt", "aws_secret_access_key = " + "Ab1/Cd2+E=" * 4, "Ab1/Cd2+E=" * 4),
    ("rules/github_pat.txt", "auth " + GITHUB_PAT, GITHUB_PAT),
    ("rules/github_fine.txt", "auth github_" + "pat_" + alnum(22) + "_" + alnum(59), alnum(22) + "_" + alnum(59)),
    ("rules/github_other.txt", "auth ghs_" + alnum(40), "ghs_" + alnum(40)),
    ("rules/private_key.pem", "-----BEGIN OPENSSH " + "PRIVATE KEY-----\n" + PRIVATE_KEY_BODY +
     "\n-----END OPENSSH " + "PRIVATE KEY-----", PRIVATE_KEY_BODY),
    ("rules/anthropic.txt", "key sk-ant-" + "api03-" + alnum(40), alnum(40)),
    ("rules/openai.txt", "key sk-" + alnum(32), alnum(32)),
    ("rules/stripe.txt", "key pk_" + "test_" + alnum(24), alnum(24)),
    ("rules/slack.txt", "xoxb-" + "1234567890-1234567890123-" + alnum(24), "1234567890123-" + alnum(24)),
    ("rules/jwt.txt", "Bearer eyJ" + "hbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_-9", "hbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0"),
    ("rules/conn.yaml", 'url: "PostgreSQL://app:s3cret@db:5432/app"', "app:s3cret@db"),
    ("rules/api_key.js", 'apiKey: "' + alnum(20) + '"', alnum(20)),
    ("rules/secret.env", "client_SECRET=" + alnum(20), alnum(20)),
    ("rules/password.py", 'password = "correcthorse"', "correcthorse"),
]

# Code and addresses: no secret on any of these lines.
NOT_SECRETS = {
    "auth.py": "\n".join([
        "def login(lexer, proxy, config, server, password):",
        "    password = password",
        "    self.password = password",
        "    password = lexer.get_token()",
        "    password = str(password)",
        "    self.password = self.distribution.password",
        "    username, password = get_auth_from_url(proxy)",
        "    return {'password': config.get(server, 'password'),",
        '            "latin1": password.encode("latin1")}',
        "",
    ]),
    "parse.c": "\n".join([
        "  password = c->argv[1];",
        "  rx_last_token = condition_opcode_table[ci].token;",
        "",
    ]),
    "celery.py": 'broker_url="redis://localhost"\nDATABASE = "postgres://db/app"\n',
    "tests.rst": "    data={'username': username, 'password': password}\n",
    "login.js": "const u = {password: req.body.password};\n",
    "login.ejs": '<label for="password">Password:</label>\n',
    # Go's short declarations of code and of short values; C and C++ strings too short or without a key word.
    "cmd/code.go": "x := compute()\npassword := getPassword(ctx)\ntoken := tokens[i].value\n"
                   "secretKey := cfg.Auth.SecretKey\napiKey := \"abc\"\npassword := \"short\"\n",
    "src/text.cpp": 'auto greeting = L"hello";\nauto password = L"hello";\nauto label = u8R"(hunter2hunter2)";\n',
}


def write_tree(root, files):
    for relative, data in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(data)
    return root


@pytest.fixture(scope="module")
def secrets_repo(tmp_path_factory):
    return write_tree(tmp_path_factory.mktemp("secrets"), {file: line + "\n" for file, line, _ in SECRETS})


@pytest.mark.parametrize("fmt", FORMATS)
def test_every_secret_shape_is_masked(secrets_repo, fmt):
    plain = tarvelline.pack(str(secrets_repo), format=fmt, compression="none", redact_secrets=False)
    masked = tarvelline.pack(str(secrets_repo), format=fmt, compression="none")
    for file, line, secret in SECRETS:
        assert secret in plain, (file, "the format must carry the secret as written for this test to mean anything")
        assert secret not in masked, (file, line)


def test_every_secret_shape_is_reported(secrets_repo):
    reported = {finding["file"] for finding in tarvelline.scan_security(str(secrets_repo))}
    assert reported == {file for file, _, _ in SECRETS}


@pytest.mark.parametrize("fmt", FORMATS)
def test_code_and_urls_without_password_are_packed_as_they_are(tmp_path, fmt):
    root = write_tree(tmp_path / "code", NOT_SECRETS)
    assert tarvelline.scan_security(str(root)) == []
    assert (tarvelline.pack(str(root), format=fmt, compression="none")
            == tarvelline.pack(str(root), format=fmt, compression="none", redact_secrets=False))


def test_code_and_urls_without_password_are_embedded_as_with_scanning_off(tmp_path):
    root = write_tree(tmp_path / "code", NOT_SECRETS)
    on, off = (tarvelline.embed(str(root), min_tokens=0, security_scan=scan,
                                manifest_path=str(tmp_path / f"{scan}.bin"))["chunks"] for scan in (True, False))
    assert on and on == off


# The string forms of the languages, each holding a value of every rule that reads an assigned value: file ->
# lines, with {key} and {value} to fill. A multi-line string's value may stand on the line after its opener.
STRING_FORMS = {
    "web/config.ts": ["const {key} = `{value}`;", "export default {{ {key}: `{value}` }};",
                      "let {key} = `\n  {value}`;"],
    "cmd/main.go": ["var {key} = `{value}`", "{key} = `\n{value}`"],
    "src/lib.rs": ['let {key} = r"{value}";', 'let {key} = r#"{value}"#;', 'let {key} = br##"{value}"##;',
                   'let {key} = b"{value}";', 'let {key} = br"{value}";'],
    "app/settings.py": ["{key} = r'{value}'", '{key} = b"{value}"', '{key} = f"{value}"', "{key} = rb'{value}'",
                        '{key} = BR"{value}"', "{key} = u'{value}'", '{key} = Rf"{value}"', "{key} = '''{value}'''",
                        '{key} = """\n    {value}"""'],
    "App/Settings.cs": ['var {key} = @"{value}";', 'var {key} = $@"{value}";', 'var {key} = $"{value}";',
                        'var {key} = """{value}""";', 'var {key} = """\n    {value}\n    """;'],
    "src/Settings.java": ['String {key} = """\n        {value}""";'],
    "src/Settings.kt": ['val {key} = """{value}"""', 'val {key} = """\n    {value}""".trimIndent()'],
}
# Key names and values of the four rules; what must not show is the value but its last four characters.
STRING_FORM_RULES = [("aws_secret_access_key", "Ab1/Cd2+E=" * 4), ("apiKey", alnum(24)),
                     ("clientSecret", alnum(20) + "_Zz9"), ("dbPassword", "hunter2hunter2")]


# A function in each file, so that embed has code to chunk around the assignments.
FUNCTIONS = {".ts": "function f() { return 1; }", ".go": "func f() int { return 1 }", ".rs": "fn f() -> u32 { 1 }",
             ".py": "def f():\n    return 1", ".cs": "class C { int F() { return 1; } }",
             ".java": "class C { int f() { return 1; } }", ".kt": "fun f() = 1", ".cpp": "int f() { return 1; }"}


def write_forms(root, forms):
    """Writes each file of `forms` with every line filled in for every rule, and a function to chunk around them."""
    return write_tree(root, {file: "".join(line.format(key=key, value=value) + "\n"
                                           for line in lines for key, value in STRING_FORM_RULES)
                             + FUNCTIONS[file[file.rindex("."):]] + "\n" for file, lines in forms.items()})


@pytest.fixture(scope="module")
def string_forms_repo(tmp_path_factory):
    return write_forms(tmp_path_factory.mktemp("forms"), STRING_FORMS)


def string_form_secrets():
    return [value[:-4] for _, value in STRING_FORM_RULES]


def assert_form_secrets_masked(repo, fmt):
    plain = tarvelline.pack(str(repo), format=fmt, compression="none", redact_secrets=False)
    masked = tarvelline.pack(str(repo), format=fmt, compression="none")
    for secret in string_form_secrets():
        assert secret in plain
        assert secret not in masked, secret


def assert_form_secrets_reported_and_masked_by_embed(repo, forms, tmp_path):
    """Every line of `forms` is reported once per rule by both forms of scan_security, and embed with scanning on
    lets no secret into its result or manifest."""
    lines = sum(len(lines) for lines in forms.values())
    findings = tarvelline.scan_security(str(repo))
    assert len(findings) == lines * len(STRING_FORM_RULES)
    assert tarvelline.Tarvelline(str(repo)).scan_security() == findings
    for name, scan in (("plain", False), ("masked", True)):
        manifest = tmp_path / f"{name}.bin"
        result = tarvelline.embed(str(repo), min_tokens=0, security_scan=scan, manifest_path=str(manifest))
        text = json.dumps(result)
        for secret in string_form_secrets():
            assert (secret in text) == (not scan), (name, secret)
            if scan:
                assert secret.encode() not in manifest.read_bytes(), secret


@pytest.mark.parametrize("fmt", FORMATS)
def test_secrets_in_every_string_form_are_masked(string_forms_repo, fmt):
    assert_form_secrets_masked(string_forms_repo, fmt)


def test_secrets_in_every_string_form_are_reported_and_masked_by_embed(string_forms_repo, tmp_path):
    assert_form_secrets_reported_and_masked_by_embed(string_forms_repo, STRING_FORMS, tmp_path)


# Go's short declaration, the value on the line after a Rust raw or C# verbatim opener, and C and C++'s wide,
# Unicode and raw strings, each with a value of every rule that reads an assigned value.
MORE_STRING_FORMS = {
    "cmd/short.go": ['{key} := "{value}"', "{key} := `{value}`", "{key} := `\n{value}`", '{key}:="{value}"'],
    "src/raw.rs": ['let {key} = r#"\n    {value}"#;', 'let {key} = r##"\n{value}"##;', 'let {key} = br#"\n{value}"#;'],
    "App/Verbatim.cs": ['var {key} = @"\n    {value}";', 'var {key} = $@"\n{value}";', 'var {key} = @$"\n{value}";'],
    "src/strings.cpp": ['auto {key} = L"{value}";', 'auto {key} = u8"{value}";', 'auto {key} = u"{value}";',
                        'auto {key} = U"{value}";', 'auto {key} = R"({value})";', 'auto {key} = R"xy({value})xy";',
                        'auto {key} = LR"({value})";', 'auto {key} = u8R"({value})";', 'auto {key} = uR"({value})";',
                        'auto {key} = UR"({value})";', 'auto {key} = R"(\n{value})";'],
}
@pytest.fixture(scope="module")
def more_forms_repo(tmp_path_factory):
    return write_forms(tmp_path_factory.mktemp("more_forms"), MORE_STRING_FORMS)


@pytest.mark.parametrize("fmt", FORMATS)
def test_secrets_in_short_declarations_and_c_strings_are_masked(more_forms_repo, fmt):
    assert_form_secrets_masked(more_forms_repo, fmt)


def test_secrets_in_short_declarations_and_c_strings_are_reported_and_masked_by_embed(more_forms_repo, tmp_path):
    assert_form_secrets_reported_and_masked_by_embed(more_forms_repo, MORE_STRING_FORMS, tmp_path)
