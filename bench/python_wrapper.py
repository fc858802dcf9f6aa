#!/usr/bin/env python3
"""Times the Python package against the standard library on the headline CSV
(32 MiB, written by lintrow_bench) and prints the medians of 5 runs side by
side: the extension (all fields, then columns=(0, 7)), the ctypes backend,
csv.reader and the line.split(",") loop, each a list of fields per line.
Checks first that both backends and csv.reader give the same rows.

    bench/python_wrapper.py [BUILD_DIR]        (default build/native)
"""
import csv
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "native")
sys.path.insert(0, str(BUILD / "bindings" / "python" / "package"))
import lintrow  # noqa: E402

RUNS = 5


def backend_rows(backend, **options):
    def rows(path):
        with lintrow.backends[backend](path, ",", **options) as reader:
            yield from reader
    return rows


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        yield from csv.reader(file)


def split_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        for line in file:
            yield line.rstrip("\r\n").split(",")


def median_seconds(rows):
    times = []
    for _ in range(RUNS):
        started = time.perf_counter()
        for _ in rows():
            pass
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def main():
    if "extension" not in lintrow.backends:
        sys.exit(f"lintrow from {lintrow.__file__} has no extension: build the native preset first")
    path = subprocess.run([str(BUILD / "lintrow_bench"), "--headline-file", "--scale", "8",
                           "--dir", str(ROOT / "build" / "bench-data")],
                          check=True, capture_output=True, text=True).stdout.strip()
    lintrow.load(str(BUILD / "libLintrow.so"))
    expected = list(csv_rows(path))
    for backend in ("extension", "ctypes"):
        if list(backend_rows(backend)(path)) != expected:
            sys.exit(f"the {backend} backend and csv.reader disagree on the headline file")
    size = pathlib.Path(path).stat().st_size
    print(f"{path}: {size / 1048576:.0f} MiB, Python {sys.version.split()[0]}, median of {RUNS}")
    readers = (("extension", backend_rows("extension")), ("extension, columns=(0, 7)", backend_rows("extension", columns=(0, 7))),
               ("ctypes backend", backend_rows("ctypes")), ("csv.reader", csv_rows), ('line.split(",")', split_rows))
    times = {name: median_seconds(lambda: rows(path)) for name, rows in readers}
    print(f"  {'':27} {'time':>8} {'MB/s':>7} {'x csv.reader':>13} {'x split':>8}")
    split_time = times['line.split(",")']
    for name, seconds in times.items():
        print(f"  {name:27} {seconds:6.3f} s {size / seconds / 1e6:7.1f} {seconds / times['csv.reader']:12.2f}x "
              f"{seconds / split_time:7.2f}x")


if __name__ == "__main__":
    main()
