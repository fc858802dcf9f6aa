"""Reads delimited text files one line at a time, each line a list of fields.

    import lintrow

    with lintrow.Reader("orders.csv") as reader:            # "," by default
        for fields in reader:
            print(reader.line_num, fields)

    with lintrow.Reader("orders.csv", columns=(0, 7)) as reader:
        for order, total in reader:                          # only these two fields are made
            ...

    with gzip.open("orders.csv.gz", "rb") as compressed:    # any binary file object
        for row in lintrow.DictReader(compressed):           # rows by the header's names
            print(row["order_id"], row["total"])

Reader(source, delimiter=",", *, encoding="utf-8", errors="strict", columns=None)

source is a path (str, bytes or os.PathLike), opened and read by the library
itself, or a binary file object (open(..., "rb"), io.BytesIO, gzip/bz2/lzma
files, sys.stdin.buffer, a socket's makefile("rb")), read through its
readinto1 (or readinto, or read) as its bytes arrive. close() closes a path;
a file object stays the caller's to close.

Lines: LF ends a line, every CR is dropped, and a line comes whole however
long it is (the library reads it in pieces of 1,024 bytes and the Reader
joins them). An empty line gives [""]. A field ends at its first NUL byte
(NUL character, for a codec decoded whole), as a C host's copy does. There
is no quoting: '"Smith, John"' is two fields.

Encoding: fields are decoded with `encoding` and `errors` ("strict" by
default, as open() does: a wrong encoding is loud; errors="replace" turns
bad bytes into U+FFFD). For encodings whose characters may hold the
delimiter's byte (Shift JIS, GBK) the whole line is decoded first and then
split at the delimiter character. "utf-8-sig" drops a byte-order mark at the
start of the file. With encoding=None the fields are bytes. The delimiter is
one character that is one byte in the encoding (ASCII with encoding=None),
not NUL, CR or LF. A line that does not decode raises UnicodeDecodeError for
that line alone; the next call goes on with the next line.

columns: an ordered sequence of 0-based field indexes (anything with
__index__); each row is then those fields in that order, only they are
decoded, and a column past the line's last field gives None.

Errors: arguments are checked in full before anything is opened: TypeError
for a wrong type, ValueError for a wrong value (a path with a NUL, or one the
system's file API cannot take), LookupError for an unknown encoding or error
handler. A path that cannot be opened raises the OSError subclass that says
why (FileNotFoundError, IsADirectoryError, PermissionError). A read that
fails raises OSError with its errno, never a silent end; an exception a file
object raises is raised by the Reader; Ctrl-C (KeyboardInterrupt) stops a
blocked open or read and a line without end. Any use after close() raises
ValueError.

Also: skip_to(prefix, other_prefix=None) moves to the first line that begins
with either prefix (str or bytes) and returns its row (None when an empty
line or the end comes first); fields() and line() give the current line's
fields and text ([] and "" before the first line and after the end);
line_num counts the lines read; position is the bytes consumed so far; name,
encoding and errors are as given. A Reader collected while open warns with
ResourceWarning, as a file does. A Reader cannot be copied or pickled.

DictReader(source, delimiter=",", *, fieldnames=None, restkey=None,
restval=None, **options) gives each row as a dict, as csv.DictReader does:
the keys are fieldnames or the first line's fields, made once and shared by
every row; a longer row puts the rest under restkey, a shorter one fills
restval; empty lines are skipped.

Two backends, one behaviour; `lintrow.backend` says which is in use:
- "extension": the compiled core, with the reader library linked in (the
  Linux wheels and source installs).
- "ctypes": the Lintrow library (1.1 or later) through ctypes (the Windows
  wheels, where the extension is absent, or with LINTROW_BACKEND=ctypes).
Both give each Reader a reader of its own, so any number may be open at once
and different Readers may be used from different threads; one Reader used by
two threads at once raises RuntimeError.
"""
import os
import warnings

from . import _ctypes_reader, _options
from ._ctypes_reader import HFILE_ERROR, WrongBitnessError, _dll_machine, _process_machine, load  # noqa: F401
from ._options import MAX_LINE_LENGTH, column_indexes as _column_indexes, path_bytes as _path_bytes  # noqa: F401
from ._version import __version__

__all__ = ["Reader", "DictReader", "WrongBitnessError", "backend", "backends", "load", "MAX_LINE_LENGTH",
           "__version__"]

try:
    if os.environ.get("LINTROW_BACKEND") == "ctypes":
        raise ModuleNotFoundError("LINTROW_BACKEND=ctypes")
    from . import _lintrow
except ImportError as error:
    # Present but not loadable is worth saying, where a user sees it (an
    # ImportWarning is hidden by default); absent (the Windows wheels) or
    # declined is not.
    if not isinstance(error, ModuleNotFoundError):
        warnings.warn(f"lintrow's compiled extension cannot be imported ({error}); "
                      "using the slower ctypes backend", RuntimeWarning, stacklevel=2)
    _lintrow = None


def _refuse_copy(self, *args):
    raise TypeError("a Reader cannot be copied or pickled: it owns its place in the file")


if _lintrow is not None:
    class ExtensionReader(_lintrow.Reader):
        __slots__ = ()
        __doc__ = _options.READER_DOC

        def __init__(self, source, delimiter=",", *, encoding="utf-8", errors="strict", columns=None, library=None):
            if library is not None:
                raise ValueError("library= picks the library of the ctypes backend; this Reader has the "
                                 "library linked in (set LINTROW_BACKEND=ctypes before importing lintrow)")
            if self._opened:
                raise RuntimeError("a Reader is opened once")
            opts = _options.options(source, delimiter, encoding, errors, columns)
            read_function, gives_bytes = None, False
            if opts.path is None:
                read_function = getattr(opts.source, "readinto1", None) or getattr(opts.source, "readinto", None)
                if read_function is None:
                    read_function, gives_bytes = opts.source.read, True
            super().__init__(opts.path, opts.source, opts.name, opts.delimiter, opts.decoding, opts.codec,
                             opts.encoding, opts.errors, opts.columns, opts.strip_bom, opts.text_delimiter,
                             read_function, gives_bytes)

        def skip_to(self, prefix, other_prefix=None):
            """Moves to the first line that begins with either prefix (str or
            bytes) and returns its row, or None when an empty line or the end
            of the file comes first."""
            codec = _options.field_codec(self.encoding)
            first = _options.prefix_bytes(prefix, codec)
            second = first if other_prefix is None else _options.prefix_bytes(other_prefix, codec)
            return self._skip_to(first, second)

        def __repr__(self):
            if not self._opened:
                return "<lintrow.Reader (not opened)>"
            return (f"<lintrow.Reader name={self.name!r} encoding={self.encoding!r} line_num={self.line_num} "
                    f"{'closed' if self.closed else 'open'}>")

        __copy__ = __deepcopy__ = __reduce__ = __reduce_ex__ = _refuse_copy

    Reader = ExtensionReader
    backend = "extension"
else:
    Reader = _ctypes_reader.Reader
    backend = "ctypes"

# Every backend this installation has, by name (the tests run each).
backends = {"ctypes": _ctypes_reader.Reader}
if _lintrow is not None:
    backends["extension"] = ExtensionReader


class DictReader:
    """Rows as dicts, as csv.DictReader gives them: see help(lintrow)."""

    def __init__(self, source, delimiter=",", *, fieldnames=None, restkey=None, restval=None, backend=None,
                 **options):
        self.reader = (backends[backend] if backend else Reader)(source, delimiter, **options)
        self._fieldnames = None if fieldnames is None else list(fieldnames)
        self.restkey = restkey
        self.restval = restval
        self._generator = None

    @property
    def fieldnames(self):
        """The keys: as given, or the first line's fields (read when first asked for)."""
        if self._fieldnames is None:
            try:
                self._fieldnames = next(self.reader)
            except StopIteration:
                pass
        return self._fieldnames

    @fieldnames.setter
    def fieldnames(self, value):
        self._fieldnames = list(value)

    @property
    def line_num(self):
        return self.reader.line_num

    def __iter__(self):
        return self._rows

    def __next__(self):
        return next(self._rows)

    @property
    def _rows(self):
        # One generator a DictReader: iterating it runs the loop in one frame.
        if self._generator is None:
            self._generator = self._generate()
        return self._generator

    def _generate(self):
        names = self.fieldnames
        if names is None:
            return
        count = len(names)
        for row in self.reader:
            if len(row) == count:
                yield dict(zip(names, row))
                continue
            if row == [""]:  # an empty line, as csv.DictReader skips it
                continue
            record = dict(zip(names, row))
            if len(row) > count:
                record[self.restkey] = row[count:]
            else:
                for key in names[len(row):]:
                    record[key] = self.restval
            yield record

    def close(self):
        self.reader.close()

    @property
    def closed(self):
        return self.reader.closed

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __repr__(self):
        return f"<lintrow.DictReader of {self.reader!r}>"
