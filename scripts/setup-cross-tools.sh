#!/usr/bin/env bash
# Installs what the Linux cross builds need, when missing: Debian's cross
# compilers for the triples named, the C and C++ runtimes their programs load
# under qemu (-L /usr/TRIPLE), and qemu user-mode emulation, which ctest runs
# their test programs with.
#   setup-cross-tools.sh TRIPLE...      (aarch64-linux-gnu, s390x-linux-gnu)
set -euo pipefail
need_packages=()
for triple in "$@"; do
  command -v "$triple-g++" >/dev/null || need_packages+=("g++-$triple")
  command -v "qemu-${triple%%-*}-static" >/dev/null || need_packages+=(qemu-user-static)
  case "$triple" in aarch64-*) arch=arm64 ;; *) arch=${triple%%-*} ;; esac
  [ -e "/usr/$triple/lib/libc.so.6" ] || need_packages+=("libc6-$arch-cross")
  [ -e "/usr/$triple/lib/libgcc_s.so.1" ] || need_packages+=("libgcc-s1-$arch-cross")
  [ -e "/usr/$triple/lib/libstdc++.so.6" ] || need_packages+=("libstdc++6-$arch-cross")
done
if [ ${#need_packages[@]} -gt 0 ]; then
  # shellcheck disable=SC2046
  "$(dirname "$0")/apt-install.sh" $(printf '%s\n' "${need_packages[@]}" | sort -u)
fi
echo "setup: cross compilers ready for $*"
