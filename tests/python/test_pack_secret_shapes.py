"""Which texts pack masks, in every output format: literal secrets in the usual assignment shapes and an
example of every rule are hidden; code that assigns a variable named password or token, and database URLs
without a password, are packed as they are."""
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
