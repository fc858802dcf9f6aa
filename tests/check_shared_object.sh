#!/usr/bin/env bash
# The shared object's dynamic symbol table defines exactly the exports of
# src/module/export_list.h (the ten and the reader objects), as functions
# with plain C (unmangled) names, and nothing else.
# Usage: check_shared_object.sh libLintrow.so
set -euo pipefail
list="$(dirname "$0")/../src/module/export_list.h"
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | LC_ALL=C sort | tr '\n' ' ')
expected=$(sed -n 's/^ *X(\([A-Za-z_]*\), [0-9]*).*/\1/p' "$list" | LC_ALL=C sort | tr '\n' ' ')
count=$(wc -w <<<"$expected")
if [ "$defined" != "$expected" ]; then
  echo "FAIL: $1 defines: $defined"
  echo "expected: $expected"
  exit 1
fi
functions=$(nm -D --defined-only "$1" | awk '$2 == "T"' | wc -l)
[ "$functions" = "$count" ] || { echo "FAIL: $functions of the $count are functions"; exit 1; }
echo "$1 defines exactly the $count exports: $defined"
