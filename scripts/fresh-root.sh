#!/usr/bin/env bash
# Runs a command in a fresh Debian 12 root, where a new user stands: a
# minbase root made by mmdebstrap for this run alone, the commit under test
# cloned into it, /proc, /sys, /dev and /dev/pts bound and a tmpfs on /tmp.
# Nothing this machine installed is seen inside, so a stage that loads a
# package it does not install fails here as it would for a new user.
#   fresh-root.sh [COMMAND...]          (default scripts/test.sh)
# The command runs as root in the clone's top directory. The mounts are
# undone and the root removed however the command ends; its exit status is
# the script's. LINTROW_ROOT_MIRROR (default http://deb.debian.org/debian)
# picks the mirror; LINTROW_KEEP_ROOT=1 keeps the root for a look inside.
set -euo pipefail
source_tree=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
. "$source_tree/scripts/lib.sh"
[ $# -gt 0 ] || set -- scripts/test.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root.sh needs root: it makes a root file system, mounts into it and chroots (run it with sudo)"
  exit 1
fi
need mmdebstrap -- have mmdebstrap
need git -- have git
install_needed

started=$(date +%s)
elapsed() { echo $(( $(date +%s) - started )); }
mirror=${LINTROW_ROOT_MIRROR:-http://deb.debian.org/debian}
security=${mirror%/debian}/debian-security
root=$(mktemp -d /var/tmp/lintrow-root.XXXXXX)

# Ends what still runs in the root (a Wine server, a stuck test), undoes
# every mount under it, deepest first, and removes it only when none is left,
# so that a bound /dev is never emptied by the removal.
tear_down() {
  local status=$? link pid
  for link in /proc/[0-9]*/root; do
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
    pid=${link#/proc/}; pid=${pid%/root}
    kill -9 "$pid" 2>/dev/null || true
  done
  findmnt -rn -o TARGET | grep -F "$root/" | sort -r | while read -r mount_point; do
    umount "$mount_point" 2>/dev/null || umount -l "$mount_point" || true
  done
  if findmnt -rn -o TARGET | grep -qF "$root/"; then
    echo "fresh-root: mounts under $root are left; the root is not removed"
  elif [ "${LINTROW_KEEP_ROOT:-0}" = 1 ]; then
    echo "fresh-root: the root is kept at $root"
  else
    rm -rf --one-file-system "$root"
  fi
  echo "fresh-root: exit $status after $(elapsed) s in all"
  exit "$status"
}
trap tear_down EXIT

echo "fresh-root: making a minbase Debian 12 root in $root from $mirror"
mmdebstrap --variant=minbase --quiet bookworm "$root" \
  "deb $mirror bookworm main" "deb $mirror bookworm-updates main" "deb $security bookworm-security main"
echo "fresh-root: root made after $(elapsed) s; its packages begin:"
chroot "$root" dpkg-query -W -f='  ${binary:Package} ${Version}\n' | head -n 12
echo "fresh-root: $(chroot "$root" dpkg-query -W -f='.\n' | wc -l) packages in all"

commit=$(git -C "$source_tree" rev-parse HEAD)
git clone --quiet --no-hardlinks "$source_tree" "$root/work/lintrow"
git -C "$root/work/lintrow" checkout --quiet --detach "$commit"
echo "fresh-root: cloned $commit into /work/lintrow"

mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "fresh-root: running $* in the root"
command_started=$(date +%s)
status=0
chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  ${LINTROW_FUZZ_SECONDS:+LINTROW_FUZZ_SECONDS=$LINTROW_FUZZ_SECONDS} \
  /bin/bash -c 'cd /work/lintrow && exec "$@"' fresh-root "$@" || status=$?
echo "fresh-root: $* ended with exit $status after $(( $(date +%s) - command_started )) s"
exit "$status"
