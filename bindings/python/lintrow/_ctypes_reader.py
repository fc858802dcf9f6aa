"""The ctypes backend: lintrow.Reader over the Lintrow library's reader
objects (library 1.1 or later), for the Windows wheels (the DLL and ctypes)
and wherever the compiled extension is absent. Each Reader has a reader
object of its own, in storage the Reader owns, so any number may be open.

The library is the one installed inside this package (the wheel ships it),
otherwise the one at $LINTROW_LIBRARY, otherwise the system's, found by its
name (libLintrow.so.1, as the Debian package installs it, or libLintrow.so;
Lintrow.dll on Windows) on the system's search path.

On Windows the DLL must match the interpreter: a 64-bit x64 Python needs
Lintrow.dll from Lintrow-<version>-win64.zip, a 32-bit Python the one from
Lintrow-<version>-win32.zip, an ARM64 Python the one from
Lintrow-<version>-winarm64.zip. Another one raises WrongBitnessError, which
names both.
"""
import ctypes
import os
import platform
import signal
import stat
import struct
import sys
import threading
import warnings

from . import _options

HFILE_ERROR = -1
_LIVE, _REGULAR = 1, 0
_STATUS_LINE, _STATUS_FAILED = 1, 3
_INIT_LOCK = threading.Lock()

_library = None

# The machine field of a Windows image's header, by the package that ships
# a DLL for it.
_PE_MACHINES = {0x14C: "win32", 0x8664: "win64", 0xAA64: "winarm64"}
_MACHINE_NAMES = {"win32": "32-bit", "win64": "64-bit x64", "winarm64": "ARM64"}


class WrongBitnessError(OSError):
    """The library file is a Windows DLL built for another kind of process
    (the other bitness, or x64 against ARM64)."""


def _process_machine():
    """The package whose DLL this Python loads: an x64 Python emulated on
    ARM64 Windows loads the x64 one."""
    if struct.calcsize("P") == 4:
        return "win32"
    return "winarm64" if platform.machine().lower() in ("arm64", "aarch64") else "win64"


def _dll_machine(path):
    """win32, win64 or winarm64 for a Windows DLL at path, None for anything
    else (or a name the system's search path resolves)."""
    try:
        with open(path, "rb") as image:
            header = image.read(4096)
    except OSError:
        return None
    if header[:2] != b"MZ" or len(header) < 0x40:
        return None
    offset = struct.unpack_from("<I", header, 0x3C)[0]
    if header[offset:offset + 4] != b"PE\0\0":
        return None
    return _PE_MACHINES.get(struct.unpack_from("<H", header, offset + 4)[0])


def _candidates():
    """Where the library may be, in the order tried."""
    windows = sys.platform == "win32"
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           "Lintrow.dll" if windows else "libLintrow.so.1")
    if os.path.isfile(bundled):
        yield bundled
    if os.environ.get("LINTROW_LIBRARY"):
        yield os.environ["LINTROW_LIBRARY"]
    yield from (["Lintrow.dll"] if windows else ["libLintrow.so.1", "libLintrow.so"])


def load(path=None):
    """Loads the library once and declares its functions (the ten and the
    reader objects): the one at path when given, otherwise the first of the
    bundled one, $LINTROW_LIBRARY and the system's that loads. A library
    older than 1.1, without reader objects, raises OSError."""
    global _library
    if _library is None or path is not None:
        if path is None:
            failure = None
            for candidate in _candidates():
                try:
                    return load(candidate)
                except WrongBitnessError:
                    raise
                except OSError as error:
                    failure = failure or error
            raise failure
        bits = struct.calcsize("P") * 8
        dll_machine, machine = _dll_machine(path), _process_machine()
        if dll_machine is not None and dll_machine != machine:
            raise WrongBitnessError(
                f"{path} is the {_MACHINE_NAMES[dll_machine]} Lintrow.dll, but this Python is "
                f"{_MACHINE_NAMES[machine]}: use Lintrow.dll from Lintrow-<version>-{machine}.zip, not from "
                f"Lintrow-<version>-{dll_machine}.zip")
        # On 32-bit Windows every function removes its own arguments
        # (stdcall); 64-bit Windows has one calling convention.
        library = ctypes.WinDLL(path) if sys.platform == "win32" and bits == 32 else ctypes.CDLL(path)
        slot = ctypes.POINTER(ctypes.c_char_p)
        reader = ctypes.c_void_p
        signatures = {
            "PrepareFile": (ctypes.c_int, [ctypes.c_char_p]),
            "SetDelim": (None, [ctypes.c_char_p]),
            "CloseFile": (ctypes.c_int, []),
            "Fields": (ctypes.c_int, []),
            "Pos": (ctypes.c_int, []),
            "NextLine": (ctypes.c_int, []),
            "GetLine": (ctypes.c_int, [slot, ctypes.c_int]),
            "CurrentRecord": (ctypes.c_int, [slot, ctypes.c_int]),
            "GetField": (ctypes.c_int, [ctypes.c_int, slot, ctypes.c_int]),
            "SkipToLine": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, slot, ctypes.c_int]),
            "lintrow_version_number": (ctypes.c_int, []),
            "lintrow_reader_size": (ctypes.c_size_t, []),
            "lintrow_init_reader": (reader, [ctypes.c_void_p, ctypes.c_size_t]),
            "lintrow_destroy_reader": (None, [reader]),
            "lintrow_open_callback": (ctypes.c_int, [reader, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                                     ctypes.c_int]),
            "lintrow_close": (ctypes.c_int, [reader]),
            "lintrow_set_delim": (None, [reader, ctypes.c_char_p]),
            "lintrow_next_line": (ctypes.c_int, [reader]),
            "lintrow_status": (ctypes.c_int, [reader]),
            "lintrow_error": (ctypes.c_int, [reader]),
            "lintrow_position": (ctypes.c_longlong, [reader]),
            "lintrow_line_view": (ctypes.c_void_p, [reader, ctypes.POINTER(ctypes.c_int)]),
            "lintrow_read_lines": (ctypes.c_int, [reader, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p,
                                                  ctypes.c_void_p, ctypes.c_int]),
        }
        for name, (result, arguments) in signatures.items():
            try:
                function = getattr(library, name)
            except AttributeError:
                raise OSError(f"{path} is Lintrow older than 1.1: it has no {name}") from None
            function.restype = result
            function.argtypes = arguments
        prototype = ctypes.WINFUNCTYPE if sys.platform == "win32" and bits == 32 else ctypes.CFUNCTYPE
        library.lintrow_read_prototype = prototype(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int)
        _library = library
    return _library


class Reader:
    __doc__ = _options.READER_DOC

    def __init__(self, source, delimiter=",", *, encoding="utf-8", errors="strict", columns=None, library=None):
        # Opened once: a failed __init__ leaves nothing behind and may be
        # tried again; a second thread's __init__ at the same time is refused.
        with _INIT_LOCK:
            if self.__dict__.get("_opening") or self.__dict__.get("_scan") is not None:
                raise RuntimeError("a Reader is opened once")
            self._opening = True
        try:
            opts = _options.options(source, delimiter, encoding, errors, columns)
            scan = _Scan(load(library), opts)
        except BaseException:
            self._opening = False
            raise
        self._opts = opts
        self.line_num = 0
        self._scan = scan

    encoding = property(lambda self: self._opts.encoding, doc="The encoding of the fields; None for bytes.")
    errors = property(lambda self: self._opts.errors, doc="The error handler of the decoding.")
    name = property(lambda self: self._opts.name, doc="The path, or the file object's name.")

    def __repr__(self):
        opts = self.__dict__.get("_opts")
        if opts is None:
            return f"<{type(self).__module__}.{type(self).__qualname__} (not opened)>"
        state = "closed" if self.closed else "open"
        return (f"<lintrow.Reader name={opts.name!r} encoding={opts.encoding!r} line_num={self.line_num} "
                f"{state}>")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __iter__(self):
        return self

    def __next__(self):
        scan = self._scan
        if scan is None or scan.closed:
            raise ValueError("I/O operation on a closed Reader")
        busy = scan.busy
        if not busy.acquire(False):
            raise RuntimeError("the Reader is in use by another thread")
        try:
            # The common line, read ahead already, in this one frame.
            index = scan.next_index
            if index < len(scan.lines) and not scan.first:
                scan.next_index = index + 1
                scan.current = line = scan.lines[index]
                scan.position = scan.line_ends[index]
            else:
                line = scan.next_line()
                if line is None:
                    raise StopIteration
            self.line_num += 1
            opts = self._opts
            if opts.decoding == _options.UTF8 and opts.columns is None and b"\0" not in line:
                return line.decode(opts.codec, opts.errors).split(opts.text_delimiter)
            return _options.row(line, opts)
        finally:
            busy.release()

    def fields(self):
        """All fields of the current line; [] before the first line and after the end."""
        scan = self._checked()
        return [] if scan.current is None else _options.row(scan.current, self._opts, all_fields=True)

    def line(self):
        """The current line, whole, decoded (bytes with encoding=None); empty
        before the first line and after the end."""
        scan = self._checked()
        line = b"" if scan.current is None else scan.current
        return line if self._opts.encoding is None else line.decode(self._opts.codec, self._opts.errors)

    def skip_to(self, prefix, other_prefix=None):
        """Moves to the first line that begins with either prefix and returns
        its row, or None when an empty line or the end comes first."""
        scan = self._checked()
        prefixes = (_options.prefix_bytes(prefix, self._opts.codec),
                    _options.prefix_bytes(prefix if other_prefix is None else other_prefix, self._opts.codec))
        if not scan.busy.acquire(False):
            raise RuntimeError("the Reader is in use by another thread")
        try:
            while True:
                line = scan.next_line()
                if line is None:
                    return None
                self.line_num += 1
                if not line:
                    return None
                if line.startswith(prefixes):
                    return _options.row(line, self._opts)
        finally:
            scan.busy.release()

    @property
    def closed(self):
        scan = self.__dict__.get("_scan")
        return scan is None or scan.closed

    @property
    def position(self):
        """Bytes consumed so far: the offset of the next line."""
        return self._checked().position

    def close(self):
        """Closes the source (a file object given is left open); closing again does nothing."""
        scan = self.__dict__.get("_scan")
        if scan is not None:
            scan.close()

    def __del__(self):
        if not self.closed:
            warnings.warn(f"unclosed {self!r}", ResourceWarning, source=self)
            self.close()

    def __copy__(self):
        raise TypeError("a Reader cannot be copied: it owns its place in the file")

    __deepcopy__ = __copy__

    def __reduce_ex__(self, protocol):
        raise TypeError("a Reader cannot be pickled: it owns its place in the file")

    def _checked(self):
        scan = self.__dict__.get("_scan")
        if scan is None or scan.closed:
            raise ValueError("I/O operation on a closed Reader")
        return scan


class _Scan:
    """The reader object and its source, apart from the Reader so that
    nothing here refers back to the Reader, which then closes as soon as it
    is dropped. Lines are read ahead, many in one library call
    (lintrow_read_lines): a foreign call through ctypes costs more than a
    line's whole scan."""

    def __init__(self, lib, opts):
        self.lib = lib
        self.closed = True
        self.raised = [None]  # an exception the source raised, for the scan that called it
        self.current = None  # the current line's bytes
        self.first = True  # no line read yet (a UTF-8 byte-order mark may start it)
        self.strip_bom = opts.strip_bom
        self.name = opts.name
        self.busy = threading.Lock()
        size = lib.lintrow_reader_size()
        self.storage = ctypes.create_string_buffer(size)
        self.reader = lib.lintrow_init_reader(self.storage, size)
        # Lines read ahead: the text of many lines, the position after each.
        self.read_lines = lib.lintrow_read_lines
        self.text = ctypes.create_string_buffer(1 << 16)
        self.text_address = ctypes.addressof(self.text)
        self.text_view = memoryview(self.text).cast("B")
        self.ends = (ctypes.c_longlong * 4096)()
        self.ends_address = ctypes.addressof(self.ends)
        self.used = ctypes.c_int()
        self.used_address = ctypes.addressof(self.used)
        self.lines, self.line_ends, self.next_index = [], [], 0
        self.carry = b""  # the start of a long line cut between two reads ahead
        self.error_after = None  # the source's exception, raised after the lines read before it
        self.position = 0  # after the current line
        self.file = None
        if opts.path is not None:
            # A path is read through Python's own file, so that Ctrl-C and
            # every error reach the caller as Python raises them.
            self.file = open(opts.name, "rb", buffering=0)
            regular = stat.S_ISREG(os.fstat(self.file.fileno()).st_mode)
            source, kind, owned = self.file, _REGULAR if regular else _LIVE, True
        else:
            source, kind, owned = opts.source, _LIVE, False
        self.owned = owned
        self.signals = _handled_signals()  # taken once: a handler set later is not waited for
        self.callback = lib.lintrow_read_prototype(_read_callback(source, self.raised, self.signals))
        if lib.lintrow_open_callback(self.reader, ctypes.cast(self.callback, ctypes.c_void_p), None, None, kind) != 0:
            raise OSError("Lintrow refused the source")
        lib.lintrow_set_delim(self.reader, opts.delimiter)
        self.closed = False

    def next_line(self):
        """The next whole line's bytes (pieces joined, NULs kept), or None at
        the end; raises what a failed read raised."""
        while self.next_index == len(self.lines):
            if not self._read_ahead():
                self.current = None
                return None
        index = self.next_index
        self.next_index = index + 1
        line = self.lines[index]
        self.position = self.line_ends[index]
        if self.first:
            self.first = False
            if self.strip_bom and line.startswith(_options.BOM):
                line = line[len(_options.BOM):]
        self.current = line
        return line

    def _read_ahead(self):
        """Reads the next lines ahead; False at the end of the source."""
        if self.error_after is not None:
            error, self.error_after = self.error_after, None
            self._raise(error)
        # Python runs a signal's handler (Ctrl-C's KeyboardInterrupt) at the
        # first instruction of the next Python code, which may be the read
        # callback's own entry, outside its try: ctypes would then print the
        # exception and take the read for the end. So the handled signals
        # wait while the library runs, and the callback lets them in inside
        # its try, where an interrupted read raises in order.
        masked = _mask_signals(signal.SIG_BLOCK, self.signals)
        try:
            count = self.read_lines(self.reader, self.text_address, len(self.text), self.used_address,
                                    self.ends_address, len(self.ends))
        finally:
            _restore_signals(masked)
        used = self.used.value
        if self.raised[0] is not None:
            # The lines read whole before the source's exception come first;
            # the line it cut short is dropped.
            self.error_after, self.raised[0] = self.raised[0], None
        elif count == 0 and used == 0:
            if self.lib.lintrow_status(self.reader) == _STATUS_FAILED:
                number = self.lib.lintrow_error(self.reader)
                raise OSError(number, os.strerror(number) if number else "the read failed", self.name)
            if not self.carry:
                return False
            # A long line that the end of the source ended.
            self.lines, self.line_ends, self.next_index = [self.carry], [self.lib.lintrow_position(self.reader)], 0
            self.carry = b""
            return True
        parts = self.text_view[:used].tobytes().split(b"\n")
        parts[0] = self.carry + parts[0]
        # What follows the last LF is a long line cut between two calls.
        self.carry = parts.pop()
        if self.error_after is not None:
            self.carry = b""
        self.lines, self.line_ends, self.next_index = parts, self.ends[:count], 0
        return True

    def _raise(self, error):
        if self.owned and isinstance(error, OSError) and error.filename is None:
            error.filename = self.name  # a failed read of a path names it, as the extension's does
        raise error

    def close(self):
        if not self.closed:
            self.closed = True
            self.current = None
            self.lib.lintrow_destroy_reader(self.reader)
            if self.owned:
                self.file.close()

    def __del__(self):
        self.close()


def _read_callback(source, raised, signals):
    """The read callback over a binary file object: readinto1 where it has it
    (what has arrived, as a live source gives it), else readinto, else read.
    An exception it meets goes into raised[0] for the scan to raise."""
    into_file = getattr(source, "readinto1", None) or getattr(source, "readinto", None)

    def read(context, into, size):
        masked = None
        try:
            masked = _mask_signals(signal.SIG_UNBLOCK, signals)
            if into_file is not None:
                got = into_file(memoryview((ctypes.c_char * size).from_address(into)).cast("B"))
                if got is None:
                    raise BlockingIOError("the file object has no bytes ready (non-blocking)")
                if not 0 <= got <= size:
                    raise ValueError(f"readinto of {source!r} gave {got} for {size} bytes")
                return got
            data = source.read(size)
            if not isinstance(data, (bytes, bytearray)) or len(data) > size:
                raise TypeError(f"read() of {source!r} gave {type(data).__name__}, not bytes of at most {size}")
            ctypes.memmove(into, bytes(data), len(data))
            return len(data)
        except BaseException as error:  # KeyboardInterrupt too: raised again by the scan
            raised[0] = error
            return -1
        finally:
            _restore_signals(masked)

    return read


def _handled_signals():
    """The signals that have a Python handler: those that may raise."""
    if not hasattr(signal, "pthread_sigmask"):
        return ()
    return {number for number in signal.valid_signals()
            if signal.getsignal(number) not in (signal.SIG_DFL, signal.SIG_IGN, None)}


def _mask_signals(how, signals):
    """Blocks or unblocks the signals in this thread; the mask before, to restore."""
    if not signals or threading.current_thread() is not threading.main_thread():
        return None
    return signal.pthread_sigmask(how, signals)


def _restore_signals(mask):
    if mask is not None:
        signal.pthread_sigmask(signal.SIG_SETMASK, mask)
