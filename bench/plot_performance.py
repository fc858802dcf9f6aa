#!/usr/bin/env python3
"""Draws docs/performance.png from the benchmark's own output: the headline
file's throughput for the C calls (lintrow_bench) and for the Python package
and its peers (bench/python_wrapper.py).

    plot_performance.py BENCH_OUTPUT PYTHON_OUTPUT PNG
"""
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def c_rows(text):
    """(name, GB/s) of the headline section."""
    section = text.split("(headline)", 1)[1].split("\n\n", 1)[0]
    return [(m.group(1).strip(), float(m.group(2)))
            for m in re.finditer(r"^  (\S.*?)\s+[0-9.]+ s\s+([0-9.]+) GB/s", section, re.M)]


def python_rows(text):
    """(name, MB/s) of the table python_wrapper.py prints."""
    return [(m.group(1).strip(), float(m.group(2)))
            for m in re.finditer(r"^  (\S.*?)\s+[0-9.]+ s\s+([0-9.]+)\s+[0-9.]+x", text, re.M)]


def bars(axis, rows, unit, title, highlight):
    names = [name for name, _ in rows][::-1]
    values = [value for _, value in rows][::-1]
    colours = ["#3b75af" if highlight(name) else "#a9a9a9" for name in names]
    axis.barh(names, values, color=colours)
    for y, value in enumerate(values):
        axis.text(value, y, f" {value:.2f}" if value < 10 else f" {value:.0f}", va="center", fontsize=8)
    axis.set_xlabel(unit)
    axis.set_title(title, fontsize=10)
    axis.margins(x=0.15)


def main():
    bench, python, png = sys.argv[1:4]
    c = c_rows(open(bench).read())
    py = python_rows(open(python).read())
    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 5.2), gridspec_kw={"width_ratios": [1.1, 1]})
    bars(left, c, "GB/s", "C calls on the headline CSV (32 MiB)",
         lambda name: "model" not in name and "memchr" not in name and "read alone" not in name)
    bars(right, py, "MB/s", "Python: rows of fields on the same file", lambda name: name.startswith("extension"))
    figure.tight_layout()
    figure.savefig(png, dpi=110)


if __name__ == "__main__":
    main()
