#!/usr/bin/env bash
# Builds and runs the C examples of docs/api.md as a reader would copy them,
# against the library built here: the two files side by side (on two files
# that differ in one line) and the reader in the host's storage over memory.
#   check_api_examples.sh SOURCE_DIR LIBRARY
set -euo pipefail
source_dir=$1
library=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Every C block, then the two that are whole programs, in their order.
awk '/^```c$/ {inside = 1; ++n; next} /^```$/ {inside = 0} inside {print > (dir "/block" n ".c")}' \
  dir="$work" "$source_dir/docs/api.md"
n=0
for block in $(grep -l 'int main(' "$work"/block*.c | sort -V); do n=$((n + 1)); mv "$block" "$work/example$n.c"; done
[ "$n" = 2 ] || fail "docs/api.md has $n C programs, not its two examples"
for example in example1 example2; do
  cc -std=c11 -Wall -Wextra -Werror -I"$source_dir/include" -o "$work/$example" "$work/$example.c" "$library" \
    -Wl,-rpath,"$(dirname "$library")" || fail "$example.c does not build"
done
printf 'id,name\r\n1,Ada\r\n2,Grace\r\n3,Edsger\r\n' > "$work/old.csv"
printf 'id,name\r\n1,Ada\r\n2,Barbara\r\n3,Edsger\r\n' > "$work/new.csv"
actual=$(cd "$work" && ./example1)
[ "$actual" = "line 3: 2,Grace -> 2,Barbara" ] || fail "the side-by-side example printed: $actual"
actual=$(cd "$work" && ./example2 | paste -sd,)
[ "$actual" = "name,Ada,Grace" ] || fail "the memory example printed: $actual"
echo "docs/api.md: both C examples build and print what they should"
