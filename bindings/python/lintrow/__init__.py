"""Reads delimited text files one line at a time, each line a list of fields.

    import lintrow

    with lintrow.Reader("orders.csv", ",") as reader:
        for fields in reader:
            print(fields)

    with lintrow.Reader("orders.csv", ",", columns=(0, 7)) as reader:
        for order, total in reader:     # only these two fields are made
            ...

Two backends, one API; `lintrow.backend` says which is in use:
- "extension": the compiled core, with the reader library linked in. Each
  Reader has a reader of its own, so any number may be open at once and
  different Readers may be used from different threads (a Reader used from
  two threads at once raises RuntimeError); reading the file releases the GIL.
- "ctypes": the Lintrow library through ctypes (the Windows wheels, or where
  the extension is absent, or with LINTROW_BACKEND=ctypes). The library
  keeps one reader per process: one Reader may be open at a time, and a
  second raises RuntimeError.

Reader(path, delimiter=",", *, encoding="utf-8", errors="replace", columns=None)

Lines come whole: the library delivers a line longer than 1024 bytes in
pieces of 1024, and the Reader joins the pieces again. An empty line gives
[""]. A field ends at a NUL, as a C host's copy does. There is no quoting:
'"Smith, John"' is two fields.

Encoding: each field is decoded with `encoding` and `errors`; for encodings
whose characters may hold the delimiter byte (Shift JIS, GBK) the whole line
is decoded first and then split at the delimiter character. With
encoding=None the fields are bytes. The delimiter must be one byte in the
encoding, and not NUL. A line that does not decode (errors="strict") raises
UnicodeDecodeError for that line alone; the next call goes on with the next.

columns: a sequence of 0-based field indexes. Each row is then those fields
in that order, and no object is made for the others; a column past the
line's last field gives None.

Errors: a file that cannot be opened raises the OSError subclass that says
why (FileNotFoundError, IsADirectoryError, PermissionError); a path that
holds a NUL or cannot be encoded the way the system's file API reads it,
and a bad delimiter or column, raise ValueError (TypeError for a wrong
type), before anything is opened. Any use after close() raises ValueError.

Also: skip_to(prefix, other_prefix=None) moves to the first line that begins
with either prefix and returns its row (None when an empty line or the end
comes first); fields() and line() give the current line's fields and text;
position is the bytes consumed so far, modulo 4 GiB.
"""
import os

from . import _ctypes_reader
from ._ctypes_reader import (HFILE_ERROR, MAX_LINE_LENGTH, WrongBitnessError, _column_indexes,  # noqa: F401
                             _dll_machine, _path_bytes, _raise_open_error, load)

__all__ = ["Reader", "WrongBitnessError", "backend", "load", "MAX_LINE_LENGTH"]

try:
    if os.environ.get("LINTROW_BACKEND") == "ctypes":
        raise ImportError("LINTROW_BACKEND=ctypes")
    from . import _lintrow
except ImportError:
    _lintrow = None


def _encoded(text, encoding):
    return text if isinstance(text, bytes) else str(text).encode(encoding or "ascii")


if _lintrow is not None:
    class ExtensionReader(_lintrow.Reader):
        __slots__ = ()

        def __init__(self, path, delimiter=",", *, encoding="utf-8", errors="replace", columns=None, library=None):
            if library is not None:
                raise ValueError("library= picks the library of the ctypes backend; this Reader has the "
                                 "library linked in (set LINTROW_BACKEND=ctypes before importing lintrow)")
            delimiter_bytes = _encoded(delimiter, encoding)
            if len(delimiter_bytes) != 1 or delimiter_bytes == b"\0":
                raise ValueError(f"the delimiter must be one byte in {encoding or 'ASCII'} and not NUL, "
                                 f"not {delimiter!r}")
            if not isinstance(errors, str):
                raise TypeError(f"errors must be a str, not {errors!r}")
            columns = _column_indexes(columns)
            path_bytes = _path_bytes(path)
            try:
                super().__init__(path_bytes, delimiter_bytes, encoding, errors, columns)
            except OSError:
                _raise_open_error(path)

        def skip_to(self, prefix, other_prefix=None):
            """Moves to the first line that begins with either prefix and returns
            its row, or None when an empty line or the end of the file comes first."""
            first = _encoded(prefix, self.encoding)
            return self._skip_to(first, first if other_prefix is None else _encoded(other_prefix, self.encoding))

    Reader = ExtensionReader
    backend = "extension"
else:
    Reader = _ctypes_reader.Reader
    backend = "ctypes"

# Every backend this installation has, by name (the tests run each).
backends = {"ctypes": _ctypes_reader.Reader}
if _lintrow is not None:
    backends["extension"] = ExtensionReader
