#!/usr/bin/env bash
# Builds the Python wheel `lintrow` around one built library, tagged with the
# platform that library runs on, with the system's setuptools (from Debian's
# python3-setuptools and python3-wheel, installed when missing).
#   build-wheel.sh LIBRARY PLATFORM OUT_DIR [CORE_ARCHIVE]
# LIBRARY is a libLintrow.so.1 (PLATFORM linux: the tag is derived from the
# library itself, manylinux_<glibc>_<machine> with the highest glibc symbol
# version it imports, so pip installs it only where it loads) or Lintrow.dll
# (win32 or win_amd64). With CORE_ARCHIVE (liblintrow_core.a of the same
# build) the wheel also carries the compiled extension, built by setuptools
# against the system's Python (python3-dev) for its stable ABI (tag
# cp310-abi3); without it the wheel is the ctypes backend alone (py3-none).
# An AArch64 extension is cross-built against the headers of the arm64
# Python that arm64-python.sh unpacks (LINTROW_ARM64_PYTHON, its directory).
# Prints the wheel's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
library=$1
platform=$2
out_dir=$3
core_archive=${4:+$(realpath "$4")}
python=/usr/bin/python3
"$root/scripts/setup-package-tools.sh" >&2
if [ "$platform" = linux ]; then
  glibc=$(readelf -V -W "$library" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/.*GLIBC_//' | sort -V | tail -n 1)
  case $(readelf -h "$library" | sed -n 's/^ *Machine: *//p') in
    *X86-64*) machine=x86_64 strip=strip ;;
    AArch64) machine=aarch64 strip=aarch64-linux-gnu-strip ;;
    *) echo "build-wheel: no wheel tag for the machine of $library" >&2; exit 1 ;;
  esac
  [ -n "$glibc" ] || { echo "build-wheel: $library imports no glibc symbol version" >&2; exit 1; }
  glibc_major=${glibc%%.*}
  glibc_minor=${glibc#*.}
  platform=manylinux_${glibc_major}_${glibc_minor%%.*}_$machine
fi
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
version=$(lintrow_version)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$root/bindings/python/pyproject.toml" "$root/bindings/python/setup.py" "$root/LICENSE" "$stage/"
mkdir "$stage/lintrow"
cp "$root"/bindings/python/lintrow/*.py "$root"/bindings/python/lintrow/*.pyi "$root/bindings/python/lintrow/py.typed" \
  "$root/bindings/python/lintrow/_lintrow.cpp" "$stage/lintrow/"
case $platform in
  win*) cp "$library" "$stage/lintrow/Lintrow.dll" ;;
  *) "$strip" --strip-unneeded -o "$stage/lintrow/libLintrow.so.1" "$library" ;;
esac
mkdir -p "$out_dir"
tag=py3-none
[ -z "$core_archive" ] || tag=cp310-abi3
rm -f "$out_dir"/lintrow-"$version"-"$tag"-"$platform".whl
if [ -n "$core_archive" ] && [ "${machine:-}" = aarch64 ]; then
  [ -n "${LINTROW_ARM64_PYTHON:-}" ] || { echo "build-wheel: set LINTROW_ARM64_PYTHON (arm64-python.sh)" >&2; exit 1; }
  export CC=aarch64-linux-gnu-gcc CXX=aarch64-linux-gnu-g++ LDSHARED="aarch64-linux-gnu-gcc -shared"
  export CFLAGS="-I$LINTROW_ARM64_PYTHON/usr/include"
fi
no_extension=0
[ -n "$core_archive" ] || no_extension=1
LINTROW_WHEEL_PLATFORM=$platform LINTROW_SOURCE_ROOT=$root \
  LINTROW_CORE_ARCHIVE=$core_archive LINTROW_NO_EXTENSION=$no_extension \
  "$python" -m pip wheel --quiet --no-build-isolation --no-index --no-deps -w "$out_dir" "$stage" >&2
wheel=$out_dir/lintrow-$version-$tag-$platform.whl
[ -f "$wheel" ] || { echo "build-wheel: no $wheel" >&2; exit 1; }
echo "$wheel"
