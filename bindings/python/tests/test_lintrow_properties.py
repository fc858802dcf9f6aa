"""The Python package on each backend against a plain-Python reference on
random files, read from a path and from file objects (whole or trickling a
few bytes at a time), in text mode (strict and replacing errors, UTF-8 and
Shift JIS) and in bytes mode, and Readers of every backend on different
files used in random turns. Needs Hypothesis (Debian's python3-hypothesis);
run by ctest with LINTROW_LIBRARY and LINTROW_PACKAGE_DIR set."""
import io
import os
import pathlib
import sys
import tempfile
import unittest

from hypothesis import HealthCheck, given, settings, strategies as st

sys.path.insert(0, os.environ.get("LINTROW_PACKAGE_DIR", str(pathlib.Path(__file__).resolve().parents[1])))
import lintrow  # noqa: E402

if os.environ.get("LINTROW_EXPECT_EXTENSION") and "extension" not in lintrow.backends:
    sys.exit(f"lintrow from {lintrow.__file__} has no compiled extension")

DELIMITERS = [b",", b"\t", b"|"]
# Bytes that the library or the decoder treats specially, and ordinary ones.
CHUNKS = [b",", b"\t", b"|", b"\0", b"\r", b"\r\r", b"\xff", b"\xc3", b"\xe2\x82", "é".encode(), "€".encode(),
          "😀".encode(), b"a", b"field", b" ", b"\x83", "ポ".encode("shift_jis")]
DECODE_ERROR = "UnicodeDecodeError"


def reference_rows(data, delimiter, encoding, errors, columns=None):
    """LF ends a line, every CR is dropped, the line splits at the delimiter
    byte, a field ends at its first NUL and is then decoded; a line with a
    field that does not decode is an error. With columns, only those fields,
    None past the last; only they are decoded. Shift JIS, whose characters
    may hold the delimiter's byte, is decoded whole, then split at the
    delimiter character and each field cut at its first NUL."""
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    rows = []
    for line in lines:
        if encoding == "shift_jis":
            try:
                fields = [field.partition("\0")[0] for field in
                          line.replace(b"\r", b"").decode(encoding, errors).split(delimiter.decode(encoding))]
            except UnicodeDecodeError:
                rows.append(DECODE_ERROR)
                continue
            rows.append(fields if columns is None else [fields[i] if i < len(fields) else None for i in columns])
            continue
        fields = [field.partition(b"\0")[0] for field in line.replace(b"\r", b"").split(delimiter)]
        if columns is not None:
            fields = [fields[index] if index < len(fields) else None for index in columns]
        try:
            rows.append(fields if encoding is None else
                        [field if field is None else field.decode(encoding, errors) for field in fields])
        except UnicodeDecodeError:
            rows.append(DECODE_ERROR)
    return rows


def next_row(reader):
    """The next row, DECODE_ERROR for one that does not decode, None at the end."""
    try:
        return next(reader)
    except UnicodeDecodeError:
        return DECODE_ERROR
    except StopIteration:
        return None


class Trickle(io.RawIOBase):
    """A file object that hands over at most a few bytes a read, as a pipe
    or a socket may."""

    def __init__(self, data, sizes):
        self.data, self.sizes, self.turn = memoryview(data), sizes or [1], 0

    def readable(self):
        return True

    def readinto(self, buffer):
        count = min(len(buffer), len(self.data), self.sizes[self.turn % len(self.sizes)])
        self.turn += 1
        buffer[:count], self.data = self.data[:count], self.data[count:]
        return count


def open_source(kind, path, data):
    """The file at path, or its bytes as a file object of the kind named."""
    return {"path": lambda: path, "bytesio": lambda: io.BytesIO(data),
            "trickle": lambda: Trickle(data, [1, 7, 1000, 40000])}[kind]()


def wrapper_rows(backend, source, delimiter, encoding, errors, columns=None):
    rows = []
    with lintrow.backends[backend](source, delimiter, encoding=encoding, errors=errors, columns=columns) as reader:
        while (row := next_row(reader)) is not None:
            rows.append(row)
    return rows


def temporary_file(test, data):
    handle, path = tempfile.mkstemp()
    os.write(handle, data)
    os.close(handle)
    test.addCleanup(os.unlink, path)
    return path


short_line = st.lists(st.sampled_from(CHUNKS), max_size=30).map(b"".join)
# Long lines: ordinary filler up to 5,000 bytes, or a multi-byte character
# placed across a 1,024-byte cut (its first byte at 1,021 to 1,023, or a
# piece later).
filler_line = st.tuples(st.integers(0, 5000), short_line).map(lambda t: b"x" * t[0] + t[1])
straddling_line = st.builds(
    lambda cut, lead, character, before, after: (before + b"y" * (cut - lead - len(before)) + character + after),
    st.sampled_from([1024, 2048]), st.integers(1, 3), st.sampled_from(["é".encode(), "€".encode(), "😀".encode()]),
    short_line.map(lambda b: b[:500]), short_line)
line = st.one_of(short_line, filler_line, straddling_line)
files = st.tuples(st.lists(line, max_size=12), st.sampled_from([b"\n", b"\r\n"]), st.booleans()).map(
    lambda t: t[1].join(t[0]) + (t[1] if t[2] and t[0] else b""))


class WrapperAgainstReference(unittest.TestCase):
    @settings(max_examples=400, deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
    @given(data=files, delimiter=st.sampled_from(DELIMITERS),
           columns=st.one_of(st.none(), st.lists(st.integers(0, 6), max_size=4)),
           source=st.sampled_from(["path", "bytesio", "trickle"]))
    def test_every_line_agrees_on_every_backend(self, data, delimiter, columns, source):
        path = temporary_file(self, data)
        for encoding, errors in [("utf-8", "strict"), ("utf-8", "replace"), (None, "strict"),
                                 ("shift_jis", "replace")]:
            for selection in (None, columns):
                expected = reference_rows(data, delimiter, encoding, errors, selection)
                for backend in lintrow.backends:
                    rows = wrapper_rows(backend, open_source(source, path, data), delimiter, encoding, errors, selection)
                    self.assertEqual(rows, expected, (backend, source, encoding, errors, selection))

    @settings(max_examples=100, deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
    @given(contents=st.lists(files, min_size=2, max_size=4), turns=st.lists(st.integers(0, 3), max_size=80),
           backends=st.lists(st.sampled_from(sorted(lintrow.backends)), min_size=4, max_size=4),
           sources=st.lists(st.sampled_from(["path", "bytesio", "trickle"]), min_size=4, max_size=4))
    def test_readers_used_in_turns_each_read_their_own_file(self, contents, turns, backends, sources):
        readers = [lintrow.backends[backend](open_source(source, temporary_file(self, data), data), ",",
                                             errors="strict")
                   for data, backend, source in zip(contents, backends, sources)]
        rows = [[] for _ in readers]
        for turn in turns + list(range(len(readers))) * 40:
            index = turn % len(readers)
            if (row := next_row(readers[index])) is not None:
                rows[index].append(row)
        for reader in readers:
            while (row := next_row(reader)) is not None:
                rows[readers.index(reader)].append(row)
            reader.close()
        self.assertEqual(rows, [reference_rows(data, b",", "utf-8", "strict") for data in contents])


if __name__ == "__main__":
    unittest.main()
