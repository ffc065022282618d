"""embed with secret scanning on: a file that holds secrets keeps every chunk it has with scanning off, cut at the
same lines, while no secret reaches any text of a chunk, the result or the manifest; a file without secrets is
embedded byte for byte as with scanning off."""
import json

import pytest
import tarvelline


def alnum(n):
    chars = "aB3dE5gH7jK9mN1pQ2sT4vW6yZ8"
    return "".join(chars[i % len(chars)] for i in range(n))


# The secret of each rule (its middle, which the mask hides), assembled at run time so that this file holds none.
AWS_KEY = "AKIA" + "ABCDEFGHIJ234567"
AWS_SECRET = "Ab1/Cd2+E=" * 4
GITHUB_PAT = "ghp_" + alnum(36)
GITHUB_FINE = "github_" + "pat_" + alnum(22) + "_" + alnum(59)
GITHUB_OTHER = "gho_" + alnum(40)
KEY_BODY = "MIIEow" + alnum(58)
ANTHROPIC = "sk-ant-" + "api03-" + alnum(40)
OPENAI = "sk-" + alnum(32)
STRIPE = "sk_" + "live_" + alnum(24)
SLACK = "xoxb-" + "1234567890-1234567890123-" + alnum(24)
JWT = "eyJ" + "hbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl"
DB_PASSWORD = "S3cretDbPw"
API_KEY = alnum(24)
CLIENT_SECRET = "0a1b2c3d4e5f6a7b8c9d0e1f"
PASSWORD = "hunter2hunter2"

# What must not appear anywhere: the masked middle of every secret above.
HIDDEN = [AWS_KEY[4:16], AWS_SECRET[4:36], GITHUB_PAT[4:36], GITHUB_FINE[4:-4], GITHUB_OTHER[4:-4], KEY_BODY,
          ANTHROPIC[4:-4], OPENAI[4:-4], STRIPE[4:-4], SLACK[4:-4], JWT[4:-4], DB_PASSWORD, API_KEY[:-4],
          CLIENT_SECRET[:-4], PASSWORD[:-4]]

PYTHON = f'''import os


def connect(url="postgres://app:{DB_PASSWORD}@db:5432/app",
            api_key="{API_KEY}"):
    """Connect; the test account uses password={PASSWORD}."""
    aws = "{AWS_KEY}"
    return open_session(url, aws, api_key)


# token = {GITHUB_PAT}
class Client:
    """Reads with the token {GITHUB_FINE}."""

    def call(self):
        first = "{ANTHROPIC}"
        second = "{OPENAI}"
        return self.send(first, second)

    def send(self, *args):
        stripe = "{STRIPE}"
        slack = "{SLACK}"
        bearer = "{JWT}"
        return (stripe, slack, bearer, args)


PEM = """-----BEGIN RSA PRIVATE KEY-----
{KEY_BODY}
-----END RSA PRIVATE KEY-----"""


def large(rows):
    total = 0
''' + "".join(f"    total += rows[{i}] * {i}\n" for i in range(60)) + f'''    aws_secret_access_key = "{AWS_SECRET}"
    client_secret = "{CLIENT_SECRET}"
''' + "".join(f"    total -= rows[{i}] // 3\n" for i in range(60)) + f'''    return total, "{GITHUB_OTHER}"
'''

RUST = f'''/// Signs requests with the key {STRIPE}.
pub fn sign(request: &str) -> String {{
    format!("{{}}{{}}", request, "{AWS_KEY}")
}}

pub fn plain() -> u32 {{
    7
}}
'''

# One minified line of 3000 bytes: a function near its start, the secret in the middle, one near its end.
FILLER = "".join(f"var pad{i}=1;" for i in range(120))
MINIFIED = "function head(a){return a+1}" + FILLER + f'var k="{OPENAI}";' + FILLER + "function tail(b){return b*2}\n"


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    (root / "app").mkdir(parents=True)
    (root / "app" / "service.py").write_text(PYTHON)
    (root / "app" / "sign.rs").write_text(RUST)
    (root / "app" / "bundle.js").write_text(MINIFIED)
    return root


def embed(root, manifest, scan):
    return tarvelline.embed(str(root), min_tokens=0, max_tokens=400, manifest_path=str(manifest), security_scan=scan)


def places(chunks):
    return sorted((c["source"]["file"], c["source"]["lines"], c["kind"], c["source"]["symbol"]) for c in chunks)


def test_a_file_with_secrets_keeps_its_chunks_and_shows_none(repo, tmp_path):
    assert len(MINIFIED) > 2000
    plain = embed(repo, tmp_path / "plain.bin", False)
    masked = embed(repo, tmp_path / "masked.bin", True)
    plain_text = json.dumps(plain)
    for secret in HIDDEN:
        assert secret in plain_text, "with scanning off the fixture must carry every secret"

    # Same chunks, cut at the same lines, with the same symbols; the split symbol splits the same way.
    assert places(masked["chunks"]) == places(plain["chunks"])
    assert {c["source"]["symbol"] for c in masked["chunks"]} >= {"connect", "call", "send", "sign", "plain",
                                                                  "head", "tail", "large_part1", "<top_level>"}
    assert masked["summary"]["total_chunks"] == plain["summary"]["total_chunks"]

    # No secret in any field of any chunk, nor in the manifest's bytes.
    masked_text = json.dumps(masked)
    for secret in HIDDEN:
        assert secret not in masked_text, secret
        assert secret.encode() not in (tmp_path / "masked.bin").read_bytes(), secret
    manifest = tarvelline.load_embed_manifest(str(tmp_path / "masked.bin"))
    assert all(secret not in json.dumps(manifest) for secret in HIDDEN)

    # Each chunk's id, hash and token count are those of the content it shows.
    by_place = {(c["source"]["file"], c["source"]["lines"], c["kind"]): c for c in masked["chunks"]}
    for chunk in plain["chunks"]:
        shown = by_place[(chunk["source"]["file"], chunk["source"]["lines"], chunk["kind"])]
        if shown["content"] == chunk["content"]:
            assert shown["id"] == chunk["id"] and shown["tokens"] == chunk["tokens"]
        else:
            assert shown["id"] != chunk["id"]
            assert len(shown["content"]) == len(chunk["content"])  # every masked character is one '*'


def test_masked_texts_read_as_the_file_masked(repo, tmp_path):
    chunks = {c["source"]["symbol"]: c for c in embed(repo, tmp_path / "m.bin", True)["chunks"]}
    connect = chunks["connect"]
    # The signature is masked where it stands in the file, also where it ends inside the secret (a Python
    # header ends at its first colon, here the one after the URL's scheme).
    assert connect["context"]["signature"] == 'def connect(url="post*****'
    assert connect["content"].startswith('import os\n\n\ndef connect(url="post*****')
    assert connect["context"]["docstring"].startswith("Connect; the test account uses pass*")
    assert "Client" in chunks and chunks["Client"]["context"]["docstring"].startswith("Reads with the token ")
    assert "*" in chunks["sign"]["context"]["docstring"]
    # The parts of a split symbol show it masked; their parent id is that of the masked symbol text.
    parts = sorted((c for c in chunks.values() if c["kind"] == "function_part"), key=lambda c: c["part"]["part"])
    assert len(parts) >= 2 and all(p["part"]["parent_signature"] == "def large(rows):" for p in parts)
    assert any("*" * 20 in p["content"] for p in parts)
    # A line too long to keep whole shows the part around each symbol, masked.
    assert chunks["head"]["content"].startswith("function head(a){return a+1}")


def test_a_repository_whose_only_file_holds_a_key_has_chunks(tmp_path):
    root = tmp_path / "one"
    root.mkdir()
    (root / "settings.py").write_text(f'def settings():\n    api_key = "{STRIPE}"\n    return api_key\n')
    chunks = tarvelline.embed(str(root), min_tokens=0, manifest_path=str(tmp_path / "m.bin"))["chunks"]
    assert [c["source"]["symbol"] for c in chunks] == ["settings"]
    assert STRIPE[4:-4] not in chunks[0]["content"] and chunks[0]["content"].startswith("def settings():")


def test_a_secret_only_on_comment_lines_is_masked_too(tmp_path):
    # Findings pass over comment lines; the chunks hold them, so they are masked as pack masks them.
    root = tmp_path / "comments"
    root.mkdir()
    (root / "client.py").write_text(f'def client():\n    # token = {GITHUB_PAT}\n    return 1\n')
    assert tarvelline.scan_security(str(root)) == []
    chunks = tarvelline.embed(str(root), min_tokens=0, manifest_path=str(tmp_path / "m.bin"))["chunks"]
    assert [c["source"]["symbol"] for c in chunks] == ["client"]
    assert GITHUB_PAT[4:36] not in chunks[0]["content"]


def test_a_secret_in_an_import_statement_is_masked_in_its_symbol(tmp_path):
    root = tmp_path / "imports"
    root.mkdir()
    (root / "main.js").write_text(f'import cfg from "./db?url=mongodb://u:{DB_PASSWORD}@h/db";\n'
                                  'export function run() {\n  return cfg;\n}\n')
    result = tarvelline.embed(str(root), min_tokens=0, manifest_path=str(tmp_path / "m.bin"))
    kinds = sorted(c["kind"] for c in result["chunks"])
    assert "imports" in kinds and "function" in kinds
    assert DB_PASSWORD not in json.dumps(result)
    assert DB_PASSWORD.encode() not in (tmp_path / "m.bin").read_bytes()


def test_files_without_secrets_are_embedded_as_with_scanning_off(repo, tmp_path):
    (repo / "app" / "clean.py").write_text("def clean(x):\n    '''No secret here.'''\n    return x + 1\n")
    on = embed(repo, tmp_path / "on.bin", True)["chunks"]
    off = embed(repo, tmp_path / "off.bin", False)["chunks"]
    clean_on = [c for c in on if c["source"]["file"] == "app/clean.py"]
    assert clean_on and clean_on == [c for c in off if c["source"]["file"] == "app/clean.py"]


def fixture_with(fill):
    """A Windows-style file with text in several scripts before its secrets, and a class named by a token;
    `fill(n)` gives the n characters that the mask hides in each secret, so two fills give two files
    that differ only in what no output may show."""
    pat = "ghp_" + fill(32) + "Kq7Z"
    stripe = "sk_" + "live_" + fill(20) + "Kq7Z"
    python = (f'# Ünïcödé — 日本語 — {pat}\n'
              f'class {stripe}:\n'
              f'    """Stores the password = "{fill(6)}Kq7Z" for the ¶ service."""\n\n'
              f'    def get(self, token="{pat}"):\n'
              f'        aws_secret_access_key = "{fill(36)}Kq7Z"\n'
              f'        return {stripe}.get(self, token)\n\n\n'
              f'def other(url="postgres://app:{fill(12)}@db/app"):\n'
              f'    return url\n\n\n'
              'def large(rows):\n' + "".join(f"    rows[{i}] += {i}\n" for i in range(60)) +
              f'    client_secret = "{fill(20)}Kq7Z"\n' + "".join(f"    rows[{i}] -= {i}\n" for i in range(60)))
    return {"app/crlf.py": python.replace("\n", "\r\n"), "app/lf.py": python}


def test_ids_and_manifest_do_not_depend_on_what_the_mask_hides(tmp_path):
    results = []
    for name, letters in (("one", "aB3dE5gH7jK9"), ("two", "mN1pQ2sT4vW6")):
        root = tmp_path / name / "repo"
        for relative, text in fixture_with(lambda n: "".join(letters[i % len(letters)] for i in range(n))).items():
            (root / relative).parent.mkdir(parents=True, exist_ok=True)
            (root / relative).write_bytes(text.encode())
        manifest = tmp_path / name / "m.bin"
        chunks = embed(root, manifest, True)["chunks"]
        for hidden in ("aB3dE5", "mN1pQ2"):
            assert hidden not in json.dumps(chunks) and hidden.encode() not in manifest.read_bytes()
        # The checksum covers every entry's key, id, hash, token count and lines.
        results.append((chunks, tarvelline.load_embed_manifest(str(manifest))["checksum"]))
    assert {c["source"]["symbol"] for c in results[0][0]} >= {"get", "other", "large_part1"}
    assert results[0] == results[1]
