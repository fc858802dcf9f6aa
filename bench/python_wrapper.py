#!/usr/bin/env python3
"""Times the Python package against the standard library on the headline CSV
(32 MiB, written by lintrow_bench) and prints the medians of 5 runs, taken
in turns: the extension (all fields, then columns=(0, 7)), the ctypes
backend, csv.reader and the line.split(",") loop, each a list of fields per
line; DictReader beside csv.DictReader; and the file gzip-compressed, read
through Reader(gzip.open(path, "rb")) beside csv.reader(gzip.open(path,
"rt")). Checks first that both backends and csv.reader give the same rows.

    bench/python_wrapper.py [BUILD_DIR]        (default build/native)
"""
import csv
import gzip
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


def dict_rows(path):
    with lintrow.DictReader(path) as reader:
        yield from reader


def csv_dict_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        yield from csv.DictReader(file)


def gzip_rows(path):
    with gzip.open(path, "rb") as file, lintrow.Reader(file) as reader:
        yield from reader


def csv_gzip_rows(path):
    with gzip.open(path, "rt", newline="", encoding="utf-8") as file:
        yield from csv.reader(file)


def median_times(readers):
    """The median of RUNS timings of each reader, run in turns so that a
    change in the machine's load falls on all of them alike."""
    times = {name: [] for name, _ in readers}
    for _ in range(RUNS):
        for name, rows in readers:
            started = time.perf_counter()
            for _ in rows():
                pass
            times[name].append(time.perf_counter() - started)
    return {name: statistics.median(values) for name, values in times.items()}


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
    compressed = ROOT / "build" / "bench-data" / (pathlib.Path(path).name + ".gz")
    if not compressed.exists():
        compressed.write_bytes(gzip.compress(pathlib.Path(path).read_bytes(), compresslevel=6))
    readers = [("extension", backend_rows("extension")), ("extension, columns=(0, 7)", backend_rows("extension", columns=(0, 7))),
               ("ctypes backend", backend_rows("ctypes")), ("csv.reader", csv_rows), ('line.split(",")', split_rows),
               ("DictReader", dict_rows), ("csv.DictReader", csv_dict_rows)]
    times = median_times([(name, lambda rows=rows: rows(path)) for name, rows in readers])
    gzip_times = median_times([("Reader(gzip.open(rb))", lambda: gzip_rows(compressed)),
                               ("csv.reader(gzip.open(rt))", lambda: csv_gzip_rows(compressed))])
    print(f"  {'':27} {'time':>8} {'MB/s':>7} {'x csv.reader':>13} {'x split':>8}")
    split_time = times['line.split(",")']
    for name, seconds in times.items():
        if "Dict" in name:
            continue
        print(f"  {name:27} {seconds:6.3f} s {size / seconds / 1e6:7.1f} {seconds / times['csv.reader']:12.2f}x "
              f"{seconds / split_time:7.2f}x")
    print(f"  {'DictReader':27} {times['DictReader']:6.3f} s {size / times['DictReader'] / 1e6:7.1f} "
          f"{times['DictReader'] / times['csv.DictReader']:12.2f}x csv.DictReader ({times['csv.DictReader']:.3f} s)")
    gz, csv_gz = gzip_times["Reader(gzip.open(rb))"], gzip_times["csv.reader(gzip.open(rt))"]
    print(f"  {'Reader(gzip.open(rb))':27} {gz:6.3f} s {size / gz / 1e6:7.1f} {gz / csv_gz:12.2f}x "
          f"csv.reader(gzip.open(rt)) ({csv_gz:.3f} s)")


if __name__ == "__main__":
    main()
