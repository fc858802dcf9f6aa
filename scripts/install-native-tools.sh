#!/usr/bin/env bash
# Installs the Linux build and test tools when missing: compilers, CMake and
# make (its generator),
# GoogleTest, clang's sanitizer and fuzzer runtimes, llvm-cov, valgrind, and
# pkg-config, Python with Hypothesis and the headers and setuptools that
# build the Python package's extension, Mono and Free Pascal for the install
# and example-host tests.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
need cmake -- have cmake
need make -- have make
need g++ -- have g++
need clang -- have clang++
need llvm -- have llvm-profdata
need valgrind -- have valgrind
need pkg-config -- have pkg-config
need python3 -- have python3
need python3-hypothesis -- python_has hypothesis
need python3-dev -- test -f "$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_paths()["include"])')/Python.h"
need python3-setuptools python3-wheel -- python_has setuptools wheel
need mono-mcs -- have mcs
need mono-runtime -- have mono
need fpc -- have fpc
need googletest -- test -f /usr/src/googletest/CMakeLists.txt
need libgtest-dev -- test -f /usr/include/gtest/gtest.h
need libclang-rt-dev -- compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
install_needed
