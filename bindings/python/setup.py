"""The package `lintrow`, built by setuptools.

The compiled extension lintrow._lintrow is built for Python's stable ABI (an
abi3 wheel for CPython 3.10 and later) over the reader library's core: the
static archive in LINTROW_CORE_ARCHIVE (liblintrow_core.a, built by CMake
with position-independent code), or, without it, the core's sources compiled
here, each kernel with its own instruction set (`pip install
./bindings/python` from the repository, or an sdist, which carries them).
LINTROW_NO_EXTENSION=1 builds the ctypes backend alone. A wheel built by the
project (packaging/wheel/build-wheel.sh) also holds the library for the
ctypes backend and is tagged LINTROW_WHEEL_PLATFORM (manylinux_2_33_x86_64,
win32, win_amd64; default this machine's). The version is the package's own,
lintrow/_version.py."""
import os
import pathlib

import platform

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel, get_platform

HERE = pathlib.Path(__file__).resolve().parent
# The reader's sources: inside an sdist, beside the package in the
# repository, or given.
SOURCE_ROOT = pathlib.Path(os.environ.get("LINTROW_SOURCE_ROOT") or
                           (HERE if (HERE / "src" / "reader").is_dir() else HERE.parent.parent))
CORE_ARCHIVE = os.environ.get("LINTROW_CORE_ARCHIVE")
WITH_EXTENSION = os.environ.get("LINTROW_NO_EXTENSION") != "1" and (SOURCE_ROOT / "src" / "reader").is_dir()
LIMITED_API = "cp310"
VERSION = {}
exec((HERE / "lintrow" / "_version.py").read_text(), VERSION)


class BinaryDistribution(Distribution):
    """Holds a binary (the library), with or without the extension."""

    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        wheel_platform = os.environ.get("LINTROW_WHEEL_PLATFORM") or get_platform(None)
        if WITH_EXTENSION:
            return LIMITED_API, "abi3", wheel_platform
        # Any Python 3 loads the library through ctypes: no ABI of its own.
        return "py3", "none", wheel_platform


def core_sources():
    """The core's sources for this processor, each with its own flags, as
    cmake/library.cmake lists them."""
    src = SOURCE_ROOT / "src"
    common = [src / "reader" / name for name in ("file_control.cpp", "scanner.cpp", "copy_out.cpp")]
    common.append(src / "platform" / ("win32.cpp" if os.name == "nt" else "posix.cpp"))
    scan = src / "reader" / "scan"
    machine = platform.machine().lower()
    if machine in ("x86_64", "amd64", "i386", "i686", "x86"):
        kernels = [(scan / "portable.cpp", []), (scan / "select_x86.cpp", []), (scan / "sse2.cpp", ["-msse2"]),
                   (scan / "avx2.cpp", ["-mavx2", "-mpopcnt", "-mbmi"])]
    elif machine in ("aarch64", "arm64"):
        kernels = [(scan / "portable.cpp", []), (scan / "select_arm64.cpp", []), (scan / "neon.cpp", [])]
    else:
        kernels = [(scan / "portable.cpp", []), (scan / "select_portable.cpp", [])]
    return [(path, []) for path in common] + kernels


CXX_FLAGS = ["-std=c++20", "-O2", "-fPIC", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden",
             "-Wall", "-Wextra", "-Werror"]


class BuildWithCore(build_ext):
    """Compiles the core's sources (without an archive given) into objects
    the extension links, each kernel with its own instruction set."""

    def build_extension(self, ext):
        if not CORE_ARCHIVE and ext.name == "lintrow._lintrow":
            objects = []
            for source, flags in core_sources():
                objects += self.compiler.compile([str(source)], output_dir=self.build_temp,
                                                 include_dirs=ext.include_dirs, extra_postargs=CXX_FLAGS + flags)
            ext.extra_objects = objects
        super().build_extension(ext)


extensions = []
if WITH_EXTENSION:
    extensions.append(Extension(
        "lintrow._lintrow",
        sources=["lintrow/_lintrow.cpp"],
        include_dirs=[str(SOURCE_ROOT / "include"), str(SOURCE_ROOT / "src")],
        define_macros=[("Py_LIMITED_API", "0x030A0000")],
        py_limited_api=True,
        extra_compile_args=CXX_FLAGS,
        # No debug information in the installed extension.
        extra_link_args=["-s"],
        extra_objects=[CORE_ARCHIVE] if CORE_ARCHIVE else [],
        language="c++",
    ))

setup(version=VERSION["__version__"], distclass=BinaryDistribution, ext_modules=extensions,
      cmdclass={"bdist_wheel": PlatformWheel, "build_ext": BuildWithCore})
