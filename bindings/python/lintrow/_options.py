"""What both backends share: the checks of a Reader's arguments, made once
and in full before anything is opened, and the row of a line in plain
Python (the ctypes backend's; the extension makes the same rows in C)."""
import codecs
import io
import operator
import os
import sys
from collections import namedtuple

MAX_LINE_LENGTH = 1024

READER_DOC = """Reader(source, delimiter=",", *, encoding="utf-8", errors="strict", columns=None)

An iterator over the lines of a delimited file, each a list of fields. source
is a path or a binary file object; lines come whole, CRs dropped, each field
cut at its first NUL and decoded strictly unless errors= says otherwise;
columns= picks fields by 0-based index. Also skip_to(prefix), fields(),
line(), line_num, position, name, encoding, errors, close() and closed; a
context manager. help(lintrow) has the whole contract."""

# How a line's bytes become fields: split at the delimiter byte and decoded
# field by field (BYTES leaves them bytes), or, for codecs whose characters
# may hold the delimiter's byte (Shift JIS, GBK), decoded whole and split at
# the delimiter character.
BYTES, UTF8, LATIN1, ASCII, CODEC = range(5)
_PER_FIELD = {"utf-8": UTF8, "utf-8-sig": UTF8, "iso8859-1": LATIN1, "ascii": ASCII}
BOM = codecs.BOM_UTF8

Options = namedtuple("Options", "source name path delimiter text_delimiter encoding errors decoding "
                                "columns strip_bom codec")


def options(source, delimiter, encoding, errors, columns):
    """The Reader's arguments checked and normalized: TypeError for a wrong
    type, ValueError for a wrong value, LookupError for an unknown codec or
    error handler; nothing is opened."""
    if encoding is not None and not isinstance(encoding, str):
        raise TypeError(f"encoding must be a str or None, not {encoding!r}")
    if not isinstance(errors, str):
        raise TypeError(f"errors must be a str, not {errors!r}")
    codecs.lookup_error(errors)  # LookupError for an unknown handler, now and not at every line
    if encoding is None:
        codec_name, decoding, codec = None, BYTES, "ascii"
    else:
        codec_name = codecs.lookup(encoding).name
        decoding = _PER_FIELD.get(codec_name, CODEC)
        codec = field_codec(encoding)
    delimiter_bytes, text_delimiter = _delimiter(delimiter, encoding, codec)
    path, name = _source(source)
    return Options(source=source if path is None else None, name=name, path=path, delimiter=delimiter_bytes,
                   text_delimiter=text_delimiter, encoding=encoding, errors=errors, decoding=decoding,
                   columns=column_indexes(columns), strip_bom=codec_name == "utf-8-sig", codec=codec)


def _delimiter(delimiter, encoding, codec):
    """The delimiter as one byte and as the character it is in the encoding."""
    if isinstance(delimiter, str):
        try:
            as_bytes = delimiter.encode(codec)
        except UnicodeEncodeError:
            as_bytes = b""
    elif isinstance(delimiter, (bytes, bytearray)):
        as_bytes = bytes(delimiter)
    else:
        raise TypeError(f"the delimiter must be a str or bytes, not {delimiter!r}")
    try:
        as_text = as_bytes.decode(codec)
    except UnicodeDecodeError:
        as_text = ""
    if len(as_bytes) != 1 or len(as_text) != 1 or as_text.encode(codec) != as_bytes or as_bytes in b"\0\r\n":
        raise ValueError(f"the delimiter must be one character of one byte in {encoding or 'ASCII'}, "
                         f"not NUL, CR or LF: not {delimiter!r}")
    return as_bytes, (as_bytes if encoding is None else as_text)


def _source(source):
    """A path as the bytes the library's open reads, and its name; or, for a
    binary file object, None and the object's name."""
    if isinstance(source, (str, bytes, os.PathLike)):
        return path_bytes(source), os.fspath(source)
    if isinstance(source, io.TextIOBase):
        raise TypeError(f"{source!r} is a text file: open it in binary mode ('rb')")
    if hasattr(source, "readinto") or hasattr(source, "read"):
        return None, getattr(source, "name", None)
    raise TypeError(f"a Reader reads a path or a binary file object, not {source!r}")


def column_indexes(columns):
    """columns as a tuple of 0-based field indexes, or None for every field.
    Anything with __index__ counts (numpy integers too); an unordered set or
    dict is refused, as its order is not the one written."""
    if columns is None:
        return None
    if isinstance(columns, (str, bytes, bytearray, set, frozenset, dict)) or not hasattr(columns, "__iter__"):
        raise TypeError(f"columns must be an ordered sequence of field indexes, not {columns!r}")
    indexes = []
    for position, index in enumerate(columns):
        if isinstance(index, bool):
            raise TypeError(f"columns[{position}] must be an int, not {index!r}")
        try:
            value = operator.index(index)
        except TypeError:
            raise TypeError(f"columns[{position}] must be an int, not {index!r}") from None
        if not 0 <= value <= sys.maxsize:
            raise ValueError(f"columns[{position}] must be a field index from 0 to {sys.maxsize}, not {index!r}")
        indexes.append(value)
    return tuple(indexes)


def path_bytes(path, codec=None):
    """path as the bytes the library's file open reads: a str in the ANSI code
    page on Windows (codec "mbcs"), in the file system encoding elsewhere;
    bytes as they are. Raises ValueError for a path the library would
    misread: one that holds a NUL (it would end the path there) or cannot be
    encoded that way."""
    name = os.fspath(path)
    if isinstance(name, str):
        codec = codec or ("mbcs" if sys.platform == "win32" else None)
        try:
            encoded = name.encode(codec, "strict") if codec else os.fsencode(name)
        except UnicodeEncodeError:
            where = "the ANSI code page" if codec == "mbcs" else codec or "the file system encoding"
            raise ValueError(f"{name!r}: the path cannot be encoded in {where}, "
                             "which the library's file open reads") from None
    else:
        encoded = bytes(name)
    if b"\0" in encoded:
        raise ValueError(f"{name!r}: a path cannot hold a NUL")
    return encoded


def field_codec(encoding):
    """The codec that codes fields, delimiters and prefixes: the encoding's
    own, but UTF-8 for utf-8-sig, whose byte-order mark starts the file
    only; ascii for bytes mode (encoding None)."""
    if encoding is None:
        return "ascii"
    name = codecs.lookup(encoding).name
    return "utf-8" if name == "utf-8-sig" else name


def prefix_bytes(prefix, codec):
    """A skip_to prefix as the bytes a line must begin with."""
    if isinstance(prefix, (bytes, bytearray)):
        return bytes(prefix)
    if isinstance(prefix, str):
        return prefix.encode(codec)
    raise TypeError(f"a prefix must be a str or bytes, not {prefix!r}")


def row(line, opts, all_fields=False):
    """The row of a whole line (its bytes, CRs dropped, NULs kept): split at
    the delimiter (the character, for a codec decoded whole), each field cut
    at its first NUL and decoded; only the columns asked for, None past the
    last field, unless all_fields."""
    columns = None if all_fields else opts.columns
    if opts.decoding == CODEC:
        text = line.decode(opts.codec, opts.errors)
        fields = text.split(opts.text_delimiter)
        if "\0" in text:
            fields = [field.partition("\0")[0] for field in fields]
        if columns is None:
            return fields
        return [fields[index] if index < len(fields) else None for index in columns]
    fields = line.split(opts.delimiter)
    if b"\0" in line:
        fields = [field.partition(b"\0")[0] for field in fields]
    if columns is not None:
        fields = [fields[index] if index < len(fields) else None for index in columns]
        if opts.decoding == BYTES:
            return fields
        codec, errors = opts.codec, opts.errors
        return [None if field is None else field.decode(codec, errors) for field in fields]
    if opts.decoding == BYTES:
        return fields
    if b"\0" in line:
        return [field.decode(opts.codec, opts.errors) for field in fields]
    # Decoded whole and split again: one decode a line, not one a field.
    return line.decode(opts.codec, opts.errors).split(opts.text_delimiter)
