"""The Python package on each of its backends, against the bundled sample
and small files of its own. Run by ctest with LINTROW_LIBRARY (the library
of the ctypes backend) and LINTROW_PACKAGE_DIR (the package built with its
extension) set."""
import bz2
import copy
import csv
import errno
import gc
import gzip
import io
import lzma
import os
import pathlib
import pickle
import signal
import socket
import struct
import sys
import threading
import tempfile
import time
import unittest
import warnings

ROOT = pathlib.Path(__file__).resolve().parents[3]
# LINTROW_TEST_INSTALLED names the environment the installed package must
# come from (run with python -P, so that no directory of the source tree is
# on sys.path); otherwise the package of the source tree is tested.
INSTALLED = os.environ.get("LINTROW_TEST_INSTALLED")
if not INSTALLED:
    sys.path.insert(0, os.environ.get("LINTROW_PACKAGE_DIR", str(ROOT / "bindings" / "python")))
import lintrow  # noqa: E402

if (INSTALLED or os.environ.get("LINTROW_EXPECT_EXTENSION")) and sys.platform == "linux" and \
        "extension" not in lintrow.backends:
    sys.exit(f"lintrow from {lintrow.__file__} has no compiled extension")

if INSTALLED:
    package = pathlib.Path(lintrow.__file__).resolve().parent
    # No other directory on sys.path could give a lintrow (the source tree's).
    others = [entry for entry in sys.path if (pathlib.Path(entry or ".") / "lintrow").exists()
              and not pathlib.Path(entry or ".").resolve().is_relative_to(pathlib.Path(INSTALLED).resolve())]
    if not package.is_relative_to(pathlib.Path(INSTALLED).resolve()) or others:
        sys.exit(f"lintrow comes from {package}, sys.path is {sys.path}: not the installed package alone")
    # A wheel carries the library; a source install uses the system's (or LINTROW_LIBRARY).
    bundled = any((package / name).exists() for name in ("libLintrow.so.1", "Lintrow.dll"))
    if bundled and pathlib.Path(lintrow.load()._name).parent != package:
        sys.exit(f"the installed package loads {lintrow.load()._name}, not the library inside it")

SAMPLE = ROOT / "examples" / "sample" / "orders.csv"
LONG_LINES = ROOT / "examples" / "sample" / "orders_long_lines.csv"
# Set by the valgrind stage: no gigabyte streams or signal timing there.
QUICK = bool(os.environ.get("LINTROW_QUICK"))


def expected_rows(data, delimiter):
    """The file's lines by plain Python: LF ends a line, CR is dropped, a
    field ends at a NUL. The property test compares the two on random files;
    this is for the bundled samples."""
    lines = data.replace(b"\r", b"").split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    return [[field.split(b"\0")[0].decode() for field in line.split(delimiter.encode())] for line in lines]


def run_in_threads(targets):
    """Runs each target in a thread of its own, all at once, to their ends."""
    threads = [threading.Thread(target=target) for target in targets]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


class ReaderTest:
    """Run once for each backend, by the classes made below."""
    backend = None

    def Reader(self, *args, **kwargs):
        return lintrow.backends[self.backend](*args, **kwargs)

    def write(self, data):
        handle, path = tempfile.mkstemp()
        os.write(handle, data)
        os.close(handle)
        self.addCleanup(os.unlink, path)
        return path

    def test_sample_rows_match_an_independent_split(self):
        with self.Reader(SAMPLE, ",") as reader:
            rows = list(reader)
            self.assertEqual(reader.position, SAMPLE.stat().st_size)
        self.assertEqual(rows, expected_rows(SAMPLE.read_bytes(), ","))
        self.assertEqual(len(rows), 304)  # the line of 1,198 characters comes whole
        self.assertIn([""], rows)

    def test_lines_of_1024_and_2048_bytes_come_whole(self):
        data = LONG_LINES.read_bytes()
        with self.Reader(LONG_LINES, ",") as reader:
            rows = list(reader)
            self.assertEqual(reader.position, len(data))
        self.assertEqual(rows, expected_rows(data, ","))
        self.assertEqual(len(rows), 15)
        self.assertEqual(rows[13], [""])  # only the real empty line
        self.assertEqual(len(rows[11][9].encode()), 1500 - len(",".join(rows[11][:9])) - 1)
        self.assertIn("xé", rows[11][9])  # the character across the cut, decoded whole

    def test_skip_to_header_then_iterate(self):
        with self.Reader(SAMPLE) as reader:
            header = reader.skip_to("order_id")
            self.assertEqual(header[:3], ["order_id", "date", "customer"])
            self.assertEqual(reader.line(), ",".join(header))
            self.assertEqual(next(reader)[0], "A10001")
            self.assertIsNone(reader.skip_to("no such prefix"))

    def test_multibyte_encodings_decode_before_they_split(self):
        # In Shift JIS and GBK a character's second byte may be the
        # delimiter's: "ポ" ends in the byte of "|", "乗" in that of "\\".
        for text, delimiter, encoding in [("aポb|c", "|", "shift_jis"), ("x乗y\\z", "\\", "gbk")]:
            with self.subTest(encoding=encoding):
                with self.Reader(self.write((text + "\n").encode(encoding)), delimiter, encoding=encoding) as reader:
                    self.assertEqual(next(reader), text.split(delimiter))
                    self.assertEqual(reader.line(), text)

    def test_paths_are_encoded_as_the_file_api_reads_them(self):
        directory = tempfile.mkdtemp()
        self.addCleanup(lambda: [os.unlink(os.path.join(directory, name)) for name in os.listdir(directory)]
                        or os.rmdir(directory))
        path = os.path.join(directory, "tëst ポ.csv")
        pathlib.Path(path).write_bytes(b"a,b\n")
        for form in (path, pathlib.Path(path), os.fsencode(path)):
            with self.subTest(form=type(form).__name__), self.Reader(form) as reader:
                self.assertEqual(next(reader), ["a", "b"])
        # The ANSI code page on Windows: what it cannot hold is refused by
        # name, before the library could open some other file.
        self.assertEqual(lintrow._path_bytes("C:\\dé.csv", "cp1252"), b"C:\\d\xe9.csv")
        with self.assertRaisesRegex(ValueError, "ポ.csv.*cannot be encoded in cp1252"):
            lintrow._path_bytes("ポ.csv", "cp1252")
        for bad in [path + "\0junk", os.fsencode(path) + b"\0junk", "\ud800.csv"]:
            with self.subTest(bad=bad), self.assertRaisesRegex(ValueError, "cannot"):
                self.Reader(bad)
        with self.Reader(SAMPLE) as reader:  # a refused path leaves no Reader open
            self.assertIsNotNone(next(reader))

    def test_any_number_of_readers_and_a_closed_reader(self):
        reader = self.Reader(SAMPLE)
        with self.Reader(LONG_LINES) as second, self.Reader(SAMPLE) as third:
            self.assertEqual(next(third), next(reader))
            self.assertEqual(next(second), expected_rows(LONG_LINES.read_bytes(), ",")[0])
        reader.close()
        for _ in range(2):  # every use, not only the first, and never a silent end
            with self.assertRaises(ValueError):
                next(reader)
        with self.Reader(SAMPLE) as again:
            self.assertTrue(next(again)[0].startswith("# Orders"))

    def test_a_dropped_reader_closes_its_file(self):
        reader = self.Reader(SAMPLE)
        next(reader)
        del reader
        with self.Reader(SAMPLE) as again:
            self.assertTrue(next(again)[0].startswith("# Orders"))

    def test_failed_opens_raise_the_error_that_says_why(self):
        missing = str(SAMPLE.with_name("missing.csv"))
        cases = [(missing, FileNotFoundError, errno.ENOENT), (str(ROOT), IsADirectoryError, errno.EISDIR)]
        if os.geteuid() != 0:  # root reads anything
            unreadable = self.write(b"x\n")
            os.chmod(unreadable, 0)
            cases.append((unreadable, PermissionError, errno.EACCES))
        for path, error, number in cases:
            with self.subTest(path=path), self.assertRaises(error) as raised:
                self.Reader(path)
            self.assertEqual((raised.exception.errno, raised.exception.filename), (number, path))
        with self.Reader(SAMPLE) as reader:  # a failed open leaves no Reader open
            self.assertIsNotNone(next(reader))

    def test_bad_delimiters_and_use_after_close_raise_value_error(self):
        for delimiter in ["é", ",;", ""]:
            with self.subTest(delimiter=delimiter), self.assertRaises(ValueError):
                self.Reader(SAMPLE, delimiter)
        with self.Reader(SAMPLE, "é", encoding="latin-1"):  # one byte in Latin-1
            pass
        reader = self.Reader(SAMPLE)
        next(reader)
        reader.close()
        for use in [reader.fields, reader.line, lambda: reader.skip_to("x"), lambda: reader.position,
                    lambda: next(reader)]:
            with self.assertRaises(ValueError):
                use()

    def test_a_bad_argument_raises_and_prints_nothing_else(self):
        unraisable = []
        previous, sys.unraisablehook = sys.unraisablehook, unraisable.append
        try:
            for arguments, error in [({"columns": (0, 7), "colums": 1}, TypeError), ({"columns": (0, -1)}, ValueError),
                                     ({"columns": "07"}, TypeError), ({"encoding": "no-such-codec"}, LookupError)]:
                with self.subTest(arguments=arguments), self.assertRaises(error):
                    self.Reader(SAMPLE, ",", **arguments)
                gc.collect()
        finally:
            sys.unraisablehook = previous
        self.assertEqual(unraisable, [])

    def test_init_is_all_or_nothing_and_runs_once(self):
        # A failed __init__ leaves nothing behind (no column list, no file),
        # so a retry reads as a fresh Reader; a successful one runs once.
        path = self.write(b"a,b,c\nd,e,f\n")
        reader = lintrow.backends[self.backend].__new__(lintrow.backends[self.backend])
        for arguments, error in [({"columns": [1, 2 ** 70]}, ValueError), ({"encoding": "utf-16", "columns": [1]},
                                                                            ValueError)]:
            with self.assertRaises(error):
                reader.__init__(path, **arguments)
        reader.__init__(path)
        self.assertEqual(list(reader), [["a", "b", "c"], ["d", "e", "f"]])
        with self.assertRaisesRegex(RuntimeError, "opened once"):
            reader.__init__(path)
        reader.close()
        # Two threads opening one Reader at once: one opens, the other is refused.
        descriptors = len(os.listdir("/proc/self/fd"))
        for _ in range(20):
            shared = lintrow.backends[self.backend].__new__(lintrow.backends[self.backend])
            start, outcomes = threading.Barrier(2), []

            def open_shared():
                start.wait()
                try:
                    shared.__init__(SAMPLE)
                    outcomes.append("opened")
                except RuntimeError:
                    outcomes.append("refused")

            run_in_threads([open_shared] * 2)
            self.assertEqual(sorted(outcomes), ["opened", "refused"])
            shared.close()
        self.assertEqual(len(os.listdir("/proc/self/fd")), descriptors)

    def test_readers_in_threads_each_read_their_own_file(self):
        expected = {path: expected_rows(pathlib.Path(path).read_bytes(), ",") for path in (SAMPLE, LONG_LINES)}
        results = {}

        def read(path, key):
            for _ in range(20):
                with self.Reader(path) as reader:
                    results[key] = list(reader)

        run_in_threads([lambda path=path, i=i: read(path, (path, i)) for i in range(3) for path in expected])
        for (path, _), rows in results.items():
            self.assertEqual(rows, expected[path])
        # One Reader shared by threads: each line goes to one of them whole,
        # or a thread is refused with RuntimeError; nothing is corrupted.
        shared, taken = self.Reader(SAMPLE), []

        def drain():
            while True:
                try:
                    taken.append(next(shared))
                except RuntimeError:
                    continue
                except StopIteration:
                    return

        run_in_threads([drain] * 4)
        self.assertEqual(sorted(map(tuple, taken)), sorted(map(tuple, expected[SAMPLE])))

    def test_file_objects_read_as_their_paths_do(self):
        data = SAMPLE.read_bytes()
        expected = expected_rows(data, ",")
        left, right = socket.socketpair()
        self.addCleanup(left.close)
        self.addCleanup(right.close)
        threading.Thread(target=lambda: (right.sendall(data), right.shutdown(socket.SHUT_WR))).start()
        sources = [io.BytesIO(data), gzip.GzipFile(fileobj=io.BytesIO(gzip.compress(data))),
                   bz2.BZ2File(io.BytesIO(bz2.compress(data))), lzma.LZMAFile(io.BytesIO(lzma.compress(data))),
                   open(SAMPLE, "rb"), open(SAMPLE, "rb", buffering=0), left.makefile("rb")]
        for source in sources:
            with self.subTest(source=type(source).__name__):
                with self.Reader(source) as reader:
                    self.assertEqual(list(reader), expected)
                    self.assertEqual(reader.position, len(data))
                self.assertFalse(source.closed)  # the caller's to close
                source.close()
        with self.assertRaisesRegex(TypeError, "binary mode"), open(SAMPLE, encoding="utf-8") as text:
            self.Reader(text)

    def test_a_file_object_that_raises_or_a_failed_read_raises(self):
        class Failing(io.RawIOBase):
            def readable(self):
                return True

            def readinto(self, buffer):
                raise ValueError("the source broke")

        with self.assertRaisesRegex(ValueError, "the source broke"):
            next(self.Reader(Failing()))
        # /proc/self/mem opens but every read fails (EIO): an error, never an empty file.
        with self.assertRaises(OSError) as raised:
            list(self.Reader("/proc/self/mem"))
        self.assertEqual(raised.exception.errno, errno.EIO)

    @unittest.skipIf(QUICK, "reads 4 GiB")
    def test_a_line_of_4_gib_does_not_end_the_file(self):
        # 2^32 - 1 CRs and an LF: a position taken modulo 2^32 would not move.
        class CarriageReturns(io.RawIOBase):
            left = 2 ** 32 - 1
            tail = b"\nafter\n"
            block = b"\r" * (1 << 20)

            def readable(self):
                return True

            def readinto(self, buffer):
                if self.left == 0:
                    count = min(len(buffer), len(self.tail))
                    buffer[:count], self.tail = self.tail[:count], self.tail[count:]
                    return count
                count = min(len(buffer), self.left, len(self.block))
                buffer[:count] = self.block[:count]
                self.left -= count
                return count

        with self.Reader(CarriageReturns()) as reader:
            self.assertEqual(list(reader), [[""], ["after"]])
            self.assertEqual(reader.position, 2 ** 32 + 6)

    @unittest.skipIf(QUICK or sys.platform != "linux", "signals, FIFOs and /dev/zero")
    def test_ctrl_c_stops_blocked_opens_reads_and_endless_lines(self):
        directory = tempfile.mkdtemp()
        self.addCleanup(os.rmdir, directory)
        fifo = os.path.join(directory, "fifo")
        os.mkfifo(fifo)
        self.addCleanup(os.unlink, fifo)
        writers = []

        # The signal goes to the main thread alone: one landing in a writer's
        # blocked call would interrupt that call and leave the Reader waiting.
        def writer_without_data():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
            writers.append(os.open(fifo, os.O_WRONLY))  # blocks until the Reader opens

        def endless_lines():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
            descriptor = os.open(fifo, os.O_WRONLY)
            writers.append(descriptor)
            try:
                while True:
                    os.write(descriptor, b"x,y\n" * 4096)
            except OSError:
                pass

        cases = [("an open without a writer", None, lambda: self.Reader(fifo)),
                 ("a read without data", writer_without_data, lambda: next(self.Reader(fifo))),
                 ("a line without end", None, lambda: next(self.Reader("/dev/zero"))),
                 ("a search without match", endless_lines, lambda: self.Reader(fifo).skip_to("never"))]
        for name, writer, blocked in cases:
            with self.subTest(name):
                if writer:
                    threading.Thread(target=writer, daemon=True).start()
                timer = threading.Timer(0.3, signal.pthread_kill, (threading.main_thread().ident, signal.SIGINT))
                started = time.monotonic()
                timer.start()
                with self.assertRaises(KeyboardInterrupt):
                    blocked()
                self.assertLess(time.monotonic() - started, 5.0)  # the aim is 0.5 s after the signal
                timer.join()
                for descriptor in writers:
                    os.close(descriptor)
                writers.clear()
                gc.collect()

    def test_one_documented_behaviour_for_odd_arguments(self):
        cases = [({"delimiter": b"\xe9"}, ValueError), ({"delimiter": "\n"}, ValueError),
                 ({"delimiter": "\r"}, ValueError), ({"delimiter": 44}, TypeError), ({"errors": None}, TypeError),
                 ({"errors": "no-such-handler"}, LookupError), ({"columns": [2 ** 70]}, ValueError),
                 ({"columns": {1, 2}}, TypeError), ({"columns": {1: 2}}, TypeError), ({"encoding": 8}, TypeError)]
        for arguments, error in cases:
            with self.subTest(arguments=arguments), self.assertRaises(error):
                self.Reader(SAMPLE, **arguments)

        class Index:  # numpy integers and the like
            def __index__(self):
                return 2

        with self.Reader(SAMPLE, columns=[Index(), 0]) as reader:
            self.assertEqual(reader.encoding, "utf-8")
            self.assertEqual(reader.errors, "strict")
            self.assertEqual((reader.fields(), reader.line(), reader.line_num), ([], "", 0))
            self.assertEqual(reader.skip_to("order_id"), ["customer", "order_id"])
            self.assertEqual(reader.line_num, 2)
            with self.assertRaises(TypeError):
                reader.skip_to(5)
            self.assertEqual(reader.skip_to(b"A10002"), ["Harbor Lights", "A10002"])
            self.assertIn("orders.csv", repr(reader))
            self.assertIn("line_num=4 open", repr(reader))
            for duplicate in (copy.copy, copy.deepcopy, pickle.dumps):
                with self.assertRaises(TypeError):
                    duplicate(reader)
            list(reader)
            self.assertEqual((reader.fields(), reader.line()), ([], ""))
        self.assertIn("closed", repr(reader))
        self.assertIn("Reader(source", lintrow.backends[self.backend].__doc__)

    def test_decoding_is_strict_unless_asked_and_codecs_keep_their_characters(self):
        path = self.write(b"ok,caf\xe9\nnext\n")
        reader = self.Reader(path)
        with self.assertRaises(UnicodeDecodeError):
            next(reader)
        self.assertEqual(next(reader), ["next"])  # the next line goes on
        reader.close()
        self.assertEqual(list(self.Reader(path, errors="replace"))[0], ["ok", "caf\ufffd"])
        # A NUL ends its field; in Shift JIS "\x83|" is one character, not a delimiter.
        for line, expected in [(b"\x83\x00|b", ["\ufffd", "b"]), (b"a\x00\x83|b", ["a"])]:
            with self.subTest(line=line), self.Reader(self.write(line + b"\n"), "|", encoding="shift_jis",
                                                      errors="replace") as reader:
                self.assertEqual(next(reader), expected)
        # utf-8-sig: the byte-order mark goes, the delimiter and prefixes are plain UTF-8.
        bom_file = self.write(b"\xef\xbb\xbfid,name\n1,\xc3\xa9\n")
        with self.Reader(bom_file, encoding="utf-8-sig") as reader:
            self.assertEqual(reader.skip_to("id"), ["id", "name"])
            self.assertEqual(next(reader), ["1", "é"])

    def test_a_reader_dropped_open_warns_as_a_file_does(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            reader = self.Reader(SAMPLE)
            del reader
            gc.collect()
        self.assertTrue(any(issubclass(w.category, ResourceWarning) and "orders.csv" in str(w.message)
                            for w in caught), caught)

    def test_dict_reader_gives_what_csv_dict_reader_gives(self):
        text = SAMPLE.read_text(encoding="utf-8")
        body = text[text.index("order_id"):]
        path = self.write(body.encode())
        with open(path, newline="", encoding="utf-8") as file:
            expected = list(csv.DictReader(file, restkey="rest", restval="-"))
        with lintrow.DictReader(path, restkey="rest", restval="-", backend=self.backend) as rows:
            got = list(rows)
            self.assertEqual(rows.fieldnames[0], "order_id")
            self.assertEqual(rows.line_num, body.count("\n"))
        self.assertEqual(got, expected)
        self.assertIs(next(iter(got[0])), next(iter(got[1])))  # one key object for every row
        with lintrow.DictReader(io.BytesIO(b"1,2,3\n4\n"), fieldnames=["a", "b"], backend=self.backend) as rows:
            self.assertEqual(list(rows), [{"a": "1", "b": "2", None: ["3"]}, {"a": "4", "b": None}])

    def test_the_version_is_the_librarys(self):
        header = (ROOT / "include" / "Lintrow.h").read_text()
        numbers = [line.split()[2] for line in header.splitlines()
                   if line.startswith("#define LINTROW_VERSION_M") or line.startswith("#define LINTROW_VERSION_PATCH")]
        self.assertEqual(lintrow.__version__, ".".join(numbers))
        package = pathlib.Path(lintrow.__file__).parent
        self.assertTrue((package / "py.typed").exists() and (package / "__init__.pyi").exists())

    def test_a_dll_of_the_other_bitness_is_named_not_loaded(self):
        if self.backend != "ctypes":
            self.skipTest("only the ctypes backend loads a library")
        bits = struct.calcsize("P") * 8
        machine = 0x14C if bits == 64 else 0x8664  # i386, x86-64
        header = bytearray(512)
        header[0:2] = b"MZ"
        struct.pack_into("<I", header, 0x3C, 0x80)
        header[0x80:0x84] = b"PE\0\0"
        struct.pack_into("<H", header, 0x84, machine)
        this, other = lintrow._ctypes_reader._process_machine(), "win32" if bits == 64 else "win64"
        with self.assertRaisesRegex(lintrow.WrongBitnessError, f"{this}.zip.*{other}.zip"):
            lintrow.load(self.write(bytes(header)))


for _backend in lintrow.backends:
    globals()[f"ReaderTest_{_backend}"] = type(f"ReaderTest_{_backend}", (ReaderTest, unittest.TestCase),
                                               {"backend": _backend})

if __name__ == "__main__":
    unittest.main()
