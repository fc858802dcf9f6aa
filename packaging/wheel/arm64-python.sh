#!/usr/bin/env bash
# Unpacks Debian's arm64 CPython (interpreter, standard library, headers)
# into a directory of the project's own, never installing it over the amd64
# one, so that the aarch64 wheel's extension is built against its headers
# and run under qemu. Installs the arm64 libraries the interpreter loads, and
# those that the standard library's extension modules the package and its
# tests import load (libffi for _ctypes, libbz2 and liblzma for _bz2 and
# _lzma, which tempfile brings through shutil), and checks that each
# resolves. Prints the directory (its usr/bin/python3.X).
#   arm64-python.sh [DIR]           (default build/python-arm64)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
target=${1:-$root/build/python-arm64}
minor=$(/usr/bin/python3 -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
dpkg --print-foreign-architectures | grep -qx arm64 || as_root dpkg --add-architecture arm64
for package in libc6:arm64 libexpat1:arm64 zlib1g:arm64 libffi8:arm64 libbz2-1.0:arm64 liblzma5:arm64; do
  need "$package" -- dpkg -s "$package"
done
need qemu-user-static -- have qemu-aarch64-static
install_needed
interpreter=$target/usr/bin/python$minor
if [ ! -x "$interpreter" ]; then
  rm -rf "$target"
  unpack_packages "$target" "python$minor-minimal:arm64" "libpython$minor-minimal:arm64" \
    "libpython$minor-stdlib:arm64" "libpython$minor-dev:arm64"
fi
require_loadable "$interpreter" / /usr/lib/aarch64-linux-gnu /lib/aarch64-linux-gnu >&2
# What it loads later, at an import: the extension modules of its standard
# library that the package and its tests import.
while IFS= read -r module; do
  require_loadable "$module" / /usr/lib/aarch64-linux-gnu /lib/aarch64-linux-gnu >&2
done < <(/usr/bin/python3 "$root/packaging/wheel/stdlib_extensions.py" "$target/usr/lib/python$minor/lib-dynload" \
           "$root/bindings/python/tests/test_lintrow.py" "$root"/bindings/python/lintrow/*.py)
echo "$target"
