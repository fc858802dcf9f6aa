#!/usr/bin/env bash
# Installs what the Linux cross builds need, when missing: Debian's cross
# compilers for the triples named, the C and C++ runtimes their programs load
# under qemu (-L /usr/TRIPLE), and qemu user-mode emulation, which ctest runs
# their test programs with.
#   setup-cross-tools.sh TRIPLE...      (aarch64-linux-gnu, s390x-linux-gnu)
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
for triple in "$@"; do
  case "$triple" in aarch64-*) arch=arm64 ;; *) arch=${triple%%-*} ;; esac
  need "g++-$triple" -- have "$triple-g++"
  need qemu-user-static -- have "qemu-${triple%%-*}-static"
  need "libc6-$arch-cross" -- test -e "/usr/$triple/lib/libc.so.6"
  need "libgcc-s1-$arch-cross" -- test -e "/usr/$triple/lib/libgcc_s.so.1"
  need "libstdc++6-$arch-cross" -- test -e "/usr/$triple/lib/libstdc++.so.6"
done
install_needed
echo "setup: cross compilers ready for $*"
