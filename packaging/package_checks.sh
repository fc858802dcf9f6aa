# Sourced by the package checks. They install and remove the Debian
# packages, so they need root, start with none of them installed (of any
# architecture), and remove what they installed however they end.
#   start_package_check SCRIPT_NAME     sets $work, a scratch directory

# The project's packages dpkg knows in any state but not-installed: also
# those removed with their record kept, and those a failed or killed dpkg
# run left half-installed or half-removed.
known_lintrow_packages() {
  { dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' 'liblintrow*' 2>/dev/null || true; } |
    awk '$1 != "not-installed" {print $2}'
}
# Purges them all. One dpkg run orders them by their dependencies; if it
# fails (a package left half-way), once more with the checks that stop it
# forced. Never fails itself: it runs on the way out of a failed check.
purge_lintrow_packages() {
  local known
  known=$(known_lintrow_packages)
  [ -n "$known" ] || return 0
  # shellcheck disable=SC2086
  dpkg --purge $known >/dev/null 2>&1 ||
    dpkg --purge --force-depends --force-remove-reinstreq $known >/dev/null 2>&1 || true
  known=$(known_lintrow_packages)
  [ -z "$known" ] || echo "package check: could not purge $(echo $known); remove them by hand" >&2
}

start_package_check() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "$1 needs root: it installs and removes Debian packages with dpkg (run it with sudo)"
    exit 1
  fi
  local package
  for package in liblintrow1 liblintrow-dev; do
    if dpkg-query -W -f='${db:Status-Status}\n' "$package:*" 2>/dev/null | grep -qx installed; then
      echo "FAIL: $package is installed already; remove it first (dpkg -r liblintrow-dev liblintrow1)"
      exit 1
    fi
  done
  work=$(mktemp -d)
  # Whatever ends the check, a failure or a signal, the packages go: a red
  # run must not leave them for the next run to refuse.
  trap 'purge_lintrow_packages; rm -rf "$work"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
