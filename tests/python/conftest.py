import os
import pathlib
import sys

import pytest

BUILD_DIR = pathlib.Path(os.environ.get("TARVELLINE_BUILD_DIR", pathlib.Path(__file__).resolve().parents[2] / "build"))
PACKAGE_ROOT = BUILD_DIR / "python"

# Always test the freshly built module, never an installed or stale copy.
if str(PACKAGE_ROOT) not in sys.path:
    sys.path.insert(0, str(PACKAGE_ROOT))

import tarvelline  # noqa: E402

if pathlib.Path(tarvelline.__file__).resolve().parent != (PACKAGE_ROOT / "tarvelline").resolve():
    raise RuntimeError(f"tests would run against {tarvelline.__file__}, not the build in {PACKAGE_ROOT}")


@pytest.fixture
def tv():
    return tarvelline


@pytest.fixture
def package_root():
    return PACKAGE_ROOT
