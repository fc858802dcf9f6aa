"""The package `lintrow`, built by setuptools.

With LINTROW_CORE_ARCHIVE (the reader library's static core, liblintrow_core.a,
built by CMake with position-independent code) the wheel carries the compiled
extension lintrow._lintrow, built for Python's stable ABI (an abi3 wheel for
CPython 3.10 and later). Without it the wheel is the ctypes backend alone.
Either way the wheel also holds the library for the ctypes backend, so it is a
platform wheel: LINTROW_WHEEL_PLATFORM (manylinux_2_33_x86_64, win32,
win_amd64, as packaging/wheel/build-wheel.sh derives it; default this machine's).
The version is LINTROW_WHEEL_VERSION, the project's own."""
import os
import pathlib

from setuptools import Extension, setup
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel, get_platform

HERE = pathlib.Path(__file__).resolve().parent
# The reader's sources: beside the package in the repository, or given.
SOURCE_ROOT = pathlib.Path(os.environ.get("LINTROW_SOURCE_ROOT", HERE.parent.parent))
CORE_ARCHIVE = os.environ.get("LINTROW_CORE_ARCHIVE")
LIMITED_API = "cp310"


class BinaryDistribution(Distribution):
    """Holds a binary (the library), with or without the extension."""

    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        platform = os.environ.get("LINTROW_WHEEL_PLATFORM") or get_platform(None)
        if CORE_ARCHIVE:
            return LIMITED_API, "abi3", platform
        # Any Python 3 loads the library through ctypes: no ABI of its own.
        return "py3", "none", platform


extensions = []
if CORE_ARCHIVE:
    extensions.append(Extension(
        "lintrow._lintrow",
        sources=["lintrow/_lintrow.cpp"],
        include_dirs=[str(SOURCE_ROOT / "include"), str(SOURCE_ROOT / "src")],
        define_macros=[("Py_LIMITED_API", "0x030A0000")],
        py_limited_api=True,
        extra_compile_args=["-std=c++20", "-O2", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden",
                            "-Wall", "-Wextra", "-Werror"],
        extra_objects=[CORE_ARCHIVE],
        language="c++",
    ))

setup(version=os.environ.get("LINTROW_WHEEL_VERSION", "0.0.0"), distclass=BinaryDistribution,
      ext_modules=extensions, cmdclass={"bdist_wheel": PlatformWheel})
