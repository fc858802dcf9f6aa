#!/usr/bin/env bash
# Builds the Python sdist `lintrow-VERSION.tar.gz`: the package with the
# reader's core (src/, include/) staged beside it, so that `pip install` of
# the sdist compiles the extension from it (setup.py finds src/ inside).
# Prints the sdist's path.
#   build-sdist.sh OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out_dir=$1
"$root/scripts/setup-package-tools.sh" >&2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$root/bindings/python/." "$stage/"
rm -rf "$stage/tests" "$stage/CMakeLists.txt"
cp -r "$root/src" "$root/include" "$root/LICENSE" "$stage/"
mkdir -p "$out_dir"
(cd "$stage" && /usr/bin/python3 setup.py -q sdist -d "$(realpath "$out_dir")" >&2)
# shellcheck source=../../scripts/lib.sh
. "$root/scripts/lib.sh"
sdist=$(realpath "$out_dir")/lintrow-$(lintrow_version).tar.gz
[ -f "$sdist" ] || { echo "build-sdist: no $sdist" >&2; exit 1; }
echo "$sdist"
