#!/usr/bin/env bash
# Draws the documentation's two figures, in one command: the design picture
# (docs/design.svg, from docs/design.dot, with graphviz) and the performance
# chart (docs/performance.png, from the benchmark's own output, with
# matplotlib). Builds the native preset first. Commit both images.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
. scripts/lib.sh
need graphviz -- have dot
need python3-matplotlib -- python_has matplotlib
install_needed
dot -Tsvg docs/design.dot -o docs/design.svg
echo "docs/design.svg"
cmake --preset native >/dev/null
cmake --build --preset native >/dev/null
out=build/figures
mkdir -p "$out"
build/native/lintrow_bench --dir build/bench-data --scale 8 > "$out/bench.txt"
/usr/bin/python3 bench/python_wrapper.py build/native > "$out/python.txt"
cat "$out/bench.txt" "$out/python.txt"
/usr/bin/python3 bench/plot_performance.py "$out/bench.txt" "$out/python.txt" docs/performance.png
echo "docs/performance.png"
