# Sourced by the scripts: what more than one of them needs.

# The library's version, MAJOR.MINOR.PATCH, from the public header.
lintrow_version() {
  sed -n 's/^#define LINTROW_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../include/Lintrow.h" | paste -sd.
}

# Runs a command as root, through sudo when not root already.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else "${LINTROW_SUDO:-sudo}" "$@"; fi; }

# What is missing, gathered by `need` and installed at once by
# `install_needed` through apt-install.sh (which survives a package index
# out of step with its mirror).
#   need PACKAGE... -- CHECK...     PACKAGE is needed unless CHECK succeeds
#   install_needed                  apt's output goes to stderr
needed_packages=()
need() {
  local packages=()
  while [ "$1" != "--" ]; do packages+=("$1"); shift; done
  shift
  "$@" >/dev/null 2>&1 || needed_packages+=("${packages[@]}")
}
install_needed() {
  [ ${#needed_packages[@]} -gt 0 ] || return 0
  # shellcheck disable=SC2046
  set -- $(printf '%s\n' "${needed_packages[@]}" | sort -u)
  needed_packages=()
  echo "install: $*" >&2
  "$(dirname "${BASH_SOURCE[0]}")/apt-install.sh" "$@" >&2
}
# Downloads Debian packages and unpacks them into DIRECTORY, without
# installing them (the arm64 Wine and Python beside the amd64 ones).
#   unpack_packages DIRECTORY PACKAGE...
unpack_packages() {
  local target=$1 download deb
  shift
  download=$(mktemp -d)
  chmod 777 "$download"  # apt downloads as its own user, _apt
  (cd "$download" && apt-get download -q "$@" >&2)
  mkdir -p "$target"
  for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$target"; done
  rm -rf "$download"
}

# A command on the PATH.
have() { command -v "$1"; }
# The system Python imports every module named.
python_has() { local module; for module; do /usr/bin/python3 -c "import $module" || return 1; done; }

# The Debian architecture of an ELF program or library, from its machine.
elf_debian_arch() {
  case "$(readelf -h "$1" 2>/dev/null | sed -n 's/^ *Machine: *//p')" in
    AArch64) echo arm64 ;;
    "IBM S/390") echo s390x ;;
    "Intel 80386") echo i386 ;;
    "Advanced Micro Devices X86-64") echo amd64 ;;
    *) echo unknown ;;
  esac
}

# The package to install for LIBRARY of ARCH found in DIRECTORY: the cross
# package (NAME-ARCH-cross) for /usr/TRIPLE/lib, the multiarch one (NAME:ARCH)
# elsewhere, NAME being the package that holds the amd64 copy here.
package_for_library() {
  local library=$1 arch=$2 directory=$3 owner
  owner=$(dpkg -S "/usr/lib/x86_64-linux-gnu/$library" "/lib/x86_64-linux-gnu/$library" 2>/dev/null |
    sed -n '1s/:.*//p')
  if [ -z "$owner" ]; then
    echo "the package that holds $library for $arch"
  elif [[ $directory == /usr/*-linux-gnu*/lib ]]; then
    echo "$owner-$arch-cross"
  else
    echo "$owner:$arch"
  fi
}

# Fails before a foreign loader (qemu, Wine) would, when a program needs a
# library (an ELF NEEDED entry, also of the libraries it needs, or the
# loader itself) that none of the directories the stage gives the loader
# holds, naming the library and the package to install.
#   require_loadable PROGRAM ROOT DIRECTORY...
# ROOT is what qemu's -L gives (/ without -L): where the loader is looked for.
require_loadable() {
  local program=$1 root=$2
  shift 2
  local arch interpreter
  arch=$(elf_debian_arch "$program")
  interpreter=$(readelf -l "$program" 2>/dev/null | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
  if [ -n "$interpreter" ] && [ ! -e "${root%/}$interpreter" ]; then
    echo "FAIL: $program needs the $arch loader ${root%/}$interpreter, which is missing:" \
      "install $(package_for_library libc.so.6 "$arch" "$(dirname "${root%/}$interpreter")")"
    return 1
  fi
  local -A seen=()
  local queue=("$program") current needed directory found runpath
  while [ ${#queue[@]} -gt 0 ]; do
    current=${queue[0]}
    queue=("${queue[@]:1}")
    # The program's own RUNPATH or RPATH comes first, $ORIGIN resolved.
    runpath=$(readelf -d "$current" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' |
      sed "s|\$ORIGIN|$(dirname "$current")|g" | tr ':' ' ')
    for needed in $(readelf -d "$current" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ -z "${seen[$needed]:-}" ] || continue
      seen[$needed]=1
      found=
      # shellcheck disable=SC2086
      for directory in $runpath "$@"; do
        if [ -e "$directory/$needed" ]; then found=$directory/$needed; break; fi
      done
      if [ -z "$found" ]; then
        echo "FAIL: $program needs $needed ($arch), which is in none of: ${runpath:+$runpath }$*;" \
          "install $(package_for_library "$needed" "$arch" "$1")"
        return 1
      fi
      queue+=("$(readlink -f "$found")")
    done
  done
}

# require_loadable for every ELF program of ARCH under a build directory.
#   require_loadable_under BUILD_DIRECTORY ROOT DIRECTORY...
require_loadable_under() {
  local build=$1 program
  shift
  while IFS= read -r program; do
    if [ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ]; then
      require_loadable "$program" "$@" || return 1
    fi
  done < <(find "$build" -type f -perm -u=x -not -path '*/CMakeFiles/*')
}
