"""Builds the extension with the project's own CMake build, for pip.

The module is the same `_tarvelline.abi3.so` that `make build` produces: one
binary for every CPython from 3.10 on, so the wheel is tagged cp310-abi3.
"""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
# Kept between builds in the source tree, so a second pip run is incremental.
BUILD_DIR = ROOT / "build-wheel"


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[], py_limited_api=True)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        def run(*command):
            subprocess.run(command, cwd=ROOT, check=True)

        # The same dependency steps as `make deps`: Debian packages when missing,
        # then the pinned tarballs checked by sha256.
        run("bash", "scripts/install_system_deps.sh")
        run("bash", "scripts/fetch_deps.sh")
        run("cmake", "-S", str(ROOT), "-B", str(BUILD_DIR), "-G", "Ninja",
            f"-DTARVELLINE_PYTHON={sys.executable}", "-DTARVELLINE_TESTS=OFF",
            "-DCMAKE_BUILD_TYPE=Release")
        run("cmake", "--build", str(BUILD_DIR), "--target", "_tarvelline", "-j", str(os.cpu_count() or 2))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(BUILD_DIR / "python" / "tarvelline" / "_tarvelline.abi3.so", target)


setup(
    ext_modules=[CMakeExtension("tarvelline._tarvelline")],
    cmdclass={"build_ext": CMakeBuild},
    # setuptools' own scratch space stays out of the CMake build directory build/.
    options={"bdist_wheel": {"py_limited_api": "cp310"},
             "build": {"build_base": str(BUILD_DIR / "setuptools")},
             "egg_info": {"egg_base": str(BUILD_DIR)}},
)
