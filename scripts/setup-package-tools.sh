#!/usr/bin/env bash
# Installs what building and checking the packages needs, when missing:
# dpkg-dev (dpkg-shlibdeps), lintian, abigail-tools (abidw, abidiff), and the
# system Python's headers, setuptools, wheel, pip and venv for the wheels.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
need dpkg-dev -- have dpkg-shlibdeps
need lintian -- have lintian
need abigail-tools -- have abidiff
need pkg-config -- have pkg-config
need python3-dev -- test -f "$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_paths()["include"])')/Python.h"
need python3-setuptools -- python_has setuptools
need python3-wheel -- python_has wheel
need python3-pip -- python_has pip
need python3-venv -- python_has ensurepip
install_needed
