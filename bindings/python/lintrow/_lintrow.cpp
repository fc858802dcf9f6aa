// The compiled core of the Python package: a Reader type over the reader
// library, linked in statically. Each Reader holds a reader state of its own
// inside the object, so any number may be open at once and different
// Readers may be used from different threads. A path is opened and read
// with the GIL released, and a signal (Ctrl-C) interrupts a blocked open or
// read; a binary file object is read through its readinto with the GIL
// held. Built against Python's stable ABI; the package's Reader checks the
// arguments first (lintrow/_options.py).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "reader/reader.h"

// A writable memoryview's flag: part of the stable ABI since 3.3, declared
// by the limited API's headers only from 3.11.
#ifndef PyBUF_WRITE
#define PyBUF_WRITE 0x200
#endif

namespace {

using lintrow::ReaderState;
namespace platform = lintrow::platform;

// A path's reads with the GIL released; one interrupted by a signal gives
// Python's handlers their turn (KeyboardInterrupt ends the read with -1 and
// the exception set) and is tried again otherwise.
int LINTROW_CALL read_path(void* context, unsigned char* into, int size) {
    for (;;) {
        PyThreadState* const saved = PyEval_SaveThread();
        const int got = platform::read_file_once(context, into, size);
        const int error = errno;
        PyEval_RestoreThread(saved);
        errno = error;
        if (got != platform::kFailed || error != EINTR) return got;
        if (PyErr_CheckSignals() < 0) return platform::kFailed;
    }
}

// The same for the open: a FIFO without a writer blocks in it.
platform::Handle open_path(void* /*context*/, const char* path, platform::OpenInfo& info, platform::SourceKind& kind,
                           platform::ByteSource& source) {
    for (;;) {
        PyThreadState* const saved = PyEval_SaveThread();
        const platform::Handle handle = platform::open_file(path, info, kind, source, true);
        const int error = errno;
        PyEval_RestoreThread(saved);
        errno = error;
        if (handle != platform::kFailed) {
            source.read = read_path;
            return handle;
        }
        if (error != EINTR || PyErr_CheckSignals() < 0) return handle;
    }
}
constexpr lintrow::PathOpener kPathOpener = {open_path, nullptr};

// How a line's bytes become fields; the values are those of _options.py.
enum class Decoding : std::uint8_t { Bytes, Utf8, Latin1, Ascii, Codec };

struct ReaderObject {
    PyObject_HEAD
    ReaderState* state;  // in `storage`, aligned as the state needs
    int busy;            // a call is running on this Reader (another thread may hold the GIL meanwhile)
    bool open;           // the source is open: close() has not run
    bool opened;         // __init__ succeeded once
    bool has_line;       // a line is current: read, and the end not reached
    bool first_line;     // no line read yet: a byte-order mark may start the next
    bool strip_bom;      // utf-8-sig: the first line's byte-order mark goes
    bool whole_in_scratch;  // the current line is in `scratch`, not in the state
    bool read_gives_bytes;  // the file object has read() only
    Decoding decoding;
    char delimiter;
    Py_ssize_t line_start;   // bytes of a byte-order mark skipped at the current line's start
    long long line_num;
    PyObject* name;            // the path as given, or the file object's name
    PyObject* file;            // the file object read, or nullptr for a path
    PyObject* read_function;   // its readinto1, readinto or read
    PyObject* encoding;        // str, or None in bytes mode
    PyObject* errors;          // str
    const char* codec_name;    // the codec's name in UTF-8, alive with `codec`
    PyObject* codec;           // the codec that decodes (utf-8 for utf-8-sig)
    const char* errors_name;   // errors' UTF-8 text, alive with it
    PyObject* text_delimiter;  // the delimiter as a str, for a codec decoded whole
    Py_ssize_t* columns;       // 0-based indexes, or nullptr for every field
    Py_ssize_t column_count;
    char* scratch;             // a line joined from its pieces
    Py_ssize_t scratch_length;
    Py_ssize_t scratch_capacity;
    Py_ssize_t* starts;        // where each field starts, for a line not indexed by the state
    Py_ssize_t starts_capacity;
    // Python aligns the object to 16 bytes only: the state goes at the
    // first 64-byte boundary in here.
    unsigned char storage[sizeof(ReaderState) + 64];
};

// Marks a Reader in use for the length of one call; refuses a second user.
class InUse {
public:
    explicit InUse(ReaderObject* self) : self_(self) {
        if (self_->busy != 0) {
            PyErr_SetString(PyExc_RuntimeError, "the Reader is in use by another thread");
            self_ = nullptr;
        } else {
            self_->busy = 1;
        }
    }
    ~InUse() {
        if (self_ != nullptr) self_->busy = 0;
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    bool ok() const { return self_ != nullptr; }

private:
    ReaderObject* self_;
};

bool check_open(ReaderObject* self) {
    if (self->open) return true;
    PyErr_SetString(PyExc_ValueError, "I/O operation on a closed Reader");
    return false;
}

// A binary file object's read, with the GIL held (the scan holds it):
// readinto1 or readinto into a memoryview of the reader's buffer, or read.
// An exception stays set and the read fails.
int LINTROW_CALL read_file_object(void* context, unsigned char* into, int size) {
    auto* const self = static_cast<ReaderObject*>(context);
    Py_ssize_t got;
    if (self->read_gives_bytes) {
        PyObject* const data = PyObject_CallFunction(self->read_function, "i", size);
        if (data == nullptr) return -1;
        char* bytes;
        if (!PyBytes_Check(data) || PyBytes_AsStringAndSize(data, &bytes, &got) < 0 || got > size) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "read() of the file object gave no bytes of at most the size asked");
            Py_DECREF(data);
            return -1;
        }
        std::memcpy(into, bytes, static_cast<std::size_t>(got));
        Py_DECREF(data);
        return static_cast<int>(got);
    }
    PyObject* const view = PyMemoryView_FromMemory(reinterpret_cast<char*>(into), size, PyBUF_WRITE);
    if (view == nullptr) return -1;
    PyObject* const result = PyObject_CallFunctionObjArgs(self->read_function, view, nullptr);
    // The view must not outlive the read: the buffer is the reader's. An
    // exception of the read waits while it is released.
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* const released = PyObject_CallMethod(view, "release", nullptr);
    if (released == nullptr) PyErr_Clear();  // a view the file object kept: it keeps a released one
    Py_XDECREF(released);
    Py_DECREF(view);
    PyErr_Restore(type, value, traceback);
    if (result == nullptr) return -1;
    if (result == Py_None) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_BlockingIOError, "the file object has no bytes ready (non-blocking)");
        return -1;
    }
    got = PyLong_AsSsize_t(result);
    Py_DECREF(result);
    if (got < 0 || got > size) {
        if (!PyErr_Occurred()) PyErr_Format(PyExc_ValueError, "readinto gave %zd for %d bytes", got, size);
        return -1;
    }
    return static_cast<int>(got);
}

bool scratch_append(ReaderObject* self, const char* bytes, Py_ssize_t count) {
    if (count == 0) return true;  // scratch may not exist yet
    if (self->scratch_length + count > self->scratch_capacity) {
        Py_ssize_t capacity = self->scratch_capacity < 4096 ? 4096 : self->scratch_capacity;
        while (capacity < self->scratch_length + count) capacity *= 2;
        char* const grown = static_cast<char*>(PyMem_Realloc(self->scratch, static_cast<std::size_t>(capacity)));
        if (grown == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        self->scratch = grown;
        self->scratch_capacity = capacity;
    }
    std::memcpy(self->scratch + self->scratch_length, bytes, static_cast<std::size_t>(count));
    self->scratch_length += count;
    return true;
}

// The current line's bytes, CRs dropped and NULs kept: in scratch, or in
// the state; without a byte-order mark that utf-8-sig skipped.
void whole_line(ReaderObject* self, const char*& bytes, Py_ssize_t& length) {
    if (self->whole_in_scratch) {
        bytes = self->scratch;
        length = self->scratch_length;
    } else {
        bytes = lintrow::line_text(*self->state);
        length = self->state->LineLength;
    }
    bytes += self->line_start;
    length -= self->line_start;
}

// Raises what made the last scan fail: an exception a read left set, or
// OSError for a failed read. Returns whether it did.
bool raised_by_scan(ReaderObject* self) {
    if (PyErr_Occurred() != nullptr) return true;
    if (lintrow::last_scan(*self->state) != lintrow::ScanOutcome::Failed) return false;
    errno = self->state->ErrorCode != 0 ? self->state->ErrorCode : EIO;
    if (self->file == nullptr) PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, self->name);
    else PyErr_SetFromErrno(PyExc_OSError);
    return true;
}

// Scans the next whole line, its pieces joined. 1 with the line current, 0
// at the end, -1 with an exception set (a failed read, a signal, the file
// object's own).
int scan_whole_line(ReaderObject* self) {
    ReaderState& state = *self->state;
    std::int32_t length = lintrow::next_line(state);
    self->whole_in_scratch = false;
    self->line_start = 0;
    if (length == 0 && lintrow::last_scan(state) != lintrow::ScanOutcome::Line) {
        self->has_line = false;
        return raised_by_scan(self) ? -1 : 0;
    }
    if (PyErr_Occurred() != nullptr) return -1;  // a line cut short by an exception is dropped
    if (length == MAX_LINE_LENGTH) {
        // A full piece goes on in the next scan; a 0 from that scan is the
        // end of this long line (its LF), not an empty line of its own.
        self->scratch_length = 0;
        self->whole_in_scratch = true;
        if (!scratch_append(self, lintrow::line_text(state), length)) return -1;
        while (length == MAX_LINE_LENGTH) {
            if (PyErr_CheckSignals() < 0) return -1;  // a line without end (/dev/zero) can be stopped
            length = lintrow::next_line(state);
            if (length == 0) {
                if (raised_by_scan(self)) return -1;
                break;
            }
            if (PyErr_Occurred() != nullptr) return -1;
            if (!scratch_append(self, lintrow::line_text(state), length)) return -1;
        }
    }
    self->has_line = true;
    ++self->line_num;
    if (self->first_line) {
        self->first_line = false;
        const char* bytes;
        Py_ssize_t line_length;
        whole_line(self, bytes, line_length);
        if (self->strip_bom && line_length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) self->line_start = 3;
    }
    return 1;
}

PyObject* make_field(ReaderObject* self, const char* bytes, Py_ssize_t length) {
    switch (self->decoding) {
        case Decoding::Bytes: return PyBytes_FromStringAndSize(bytes, length);
        case Decoding::Utf8: return PyUnicode_DecodeUTF8(bytes, length, self->errors_name);
        case Decoding::Latin1: return PyUnicode_DecodeLatin1(bytes, length, self->errors_name);
        case Decoding::Ascii: return PyUnicode_DecodeASCII(bytes, length, self->errors_name);
        case Decoding::Codec: break;
    }
    return nullptr;
}

// Indexes a line not indexed by the state: where each field starts, and
// after the last the line's length + 1. Returns the field count, or -1 with
// an exception set.
Py_ssize_t index_line(ReaderObject* self, const char* line, Py_ssize_t length) {
    Py_ssize_t count = 0;
    Py_ssize_t start = 0;
    for (;;) {
        if (count + 2 > self->starts_capacity) {
            const Py_ssize_t capacity = self->starts_capacity < 64 ? 64 : 2 * self->starts_capacity;
            auto* const grown = static_cast<Py_ssize_t*>(
                PyMem_Realloc(self->starts, sizeof(Py_ssize_t) * static_cast<std::size_t>(capacity)));
            if (grown == nullptr) {
                PyErr_NoMemory();
                return -1;
            }
            self->starts = grown;
            self->starts_capacity = capacity;
        }
        self->starts[count++] = start;
        const void* const stop =
            start < length ? std::memchr(line + start, self->delimiter, static_cast<std::size_t>(length - start)) : nullptr;
        if (stop == nullptr) break;
        start = static_cast<const char*>(stop) - line + 1;
    }
    self->starts[count] = length + 1;
    return count;
}

// A list of the fields asked for out of `fields` (all, or the columns, None
// past the last); steals `fields`.
PyObject* select_columns(ReaderObject* self, PyObject* fields, bool every) {
    if (fields == nullptr || every) return fields;
    const Py_ssize_t count = PyList_Size(fields);
    PyObject* const row = PyList_New(self->column_count);
    for (Py_ssize_t i = 0; row != nullptr && i < self->column_count; ++i) {
        PyObject* const item = self->columns[i] < count ? PyList_GetItem(fields, self->columns[i]) : Py_None;
        Py_INCREF(item);
        PyList_SetItem(row, i, item);
    }
    Py_DECREF(fields);
    return row;
}

// A multi-byte codec's row: the line decoded whole, split at the delimiter
// character, so that a character holding the delimiter's byte stays whole,
// and each field cut at its first NUL.
PyObject* codec_row(ReaderObject* self, const char* line, Py_ssize_t length, bool every) {
    PyObject* const text = PyUnicode_Decode(line, length, self->codec_name, self->errors_name);
    if (text == nullptr) return nullptr;
    const bool has_nul = PyUnicode_FindChar(text, 0, 0, PyUnicode_GetLength(text), 1) >= 0;
    PyObject* const fields = PyUnicode_Split(text, self->text_delimiter, -1);
    Py_DECREF(text);
    if (fields == nullptr) return nullptr;
    for (Py_ssize_t i = 0; has_nul && i < PyList_Size(fields); ++i) {
        PyObject* const field = PyList_GetItem(fields, i);
        const Py_ssize_t nul = PyUnicode_FindChar(field, 0, 0, PyUnicode_GetLength(field), 1);
        if (nul < 0) continue;
        PyObject* const cut = PyUnicode_Substring(field, 0, nul);
        if (cut == nullptr || PyList_SetItem(fields, i, cut) < 0) {
            Py_DECREF(fields);
            return nullptr;
        }
    }
    return select_columns(self, fields, every);
}

// The row of the current line: split at the delimiter byte, each field cut
// at its first NUL and decoded; the fields asked for (all, or the columns,
// None for a column past the last field).
PyObject* make_row(ReaderObject* self, bool all_fields) {
    const char* line;
    Py_ssize_t line_length;
    whole_line(self, line, line_length);
    const bool every = all_fields || self->columns == nullptr;
    if (self->decoding == Decoding::Codec) return codec_row(self, line, line_length, every);
    // Where each field starts: the state's own index for a line in the state
    // (a line left in place holds no NUL), the delimiters found otherwise.
    const bool indexed = !self->whole_in_scratch && self->line_start == 0;
    // A line left in place holds no NUL; a joined one may, in any piece.
    const bool has_nul = (self->whole_in_scratch || !self->state->LineInPlace) &&
                         std::memchr(line, '\0', static_cast<std::size_t>(line_length)) != nullptr;
    const Py_ssize_t count = indexed ? lintrow::fields(*self->state) : index_line(self, line, line_length);
    if (count < 0) return nullptr;
    const auto field = [&](Py_ssize_t index) -> PyObject* {
        if (index >= count) {
            Py_INCREF(Py_None);
            return Py_None;
        }
        Py_ssize_t start;
        Py_ssize_t length;
        if (indexed) {
            const lintrow::FieldSpan span = lintrow::field_span(*self->state, static_cast<std::int32_t>(index));
            start = span.start;
            length = span.length;
        } else {
            start = self->starts[index];
            length = self->starts[index + 1] - 1 - start;
        }
        if (has_nul) {
            const void* const nul = std::memchr(line + start, '\0', static_cast<std::size_t>(length));
            if (nul != nullptr) length = static_cast<const char*>(nul) - (line + start);
        }
        return make_field(self, line + start, length);
    };
    const Py_ssize_t size = every ? count : self->column_count;
    PyObject* const row = PyList_New(size);
    for (Py_ssize_t i = 0; row != nullptr && i < size; ++i) {
        PyObject* const item = field(every ? i : self->columns[i]);
        if (item == nullptr) {
            Py_DECREF(row);
            return nullptr;
        }
        PyList_SetItem(row, i, item);
    }
    return row;
}

// The columns as an array of indexes: the package checked them (a tuple of
// ints from 0 to sys.maxsize). nullptr with an exception on failure.
Py_ssize_t* column_array(PyObject* columns, Py_ssize_t& count) {
    count = PyTuple_Size(columns);
    if (count < 0) return nullptr;
    auto* const array = static_cast<Py_ssize_t*>(PyMem_Malloc(sizeof(Py_ssize_t) * static_cast<std::size_t>(count + 1)));
    if (array == nullptr) {
        PyErr_NoMemory();
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        array[i] = PyLong_AsSsize_t(PyTuple_GetItem(columns, i));
        if (array[i] < 0) {
            PyMem_Free(array);
            if (!PyErr_Occurred()) PyErr_Format(PyExc_ValueError, "columns[%zd] must be a field index", i);
            return nullptr;
        }
    }
    return array;
}

// _lintrow.Reader(path, file, name, delimiter, decoding, codec, encoding,
// errors, columns, strip_bom, text_delimiter, read_function, read_gives_bytes):
// the arguments checked and normalized by the package's Reader. path is the
// bytes the library opens, or None for the file object `file`. Nothing
// changes unless it succeeds: a failed __init__ may be tried again; a
// Reader is opened once.
int reader_init(PyObject* object, PyObject* args, PyObject* kwargs) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    static const char* keywords[] = {"path", "file", "name", "delimiter", "decoding", "codec", "encoding", "errors",
                                     "columns", "strip_bom", "text_delimiter", "read_function", "read_gives_bytes",
                                     nullptr};
    PyObject* path;
    PyObject* file;
    PyObject* name;
    const char* delimiter;
    Py_ssize_t delimiter_length;
    int decoding;
    PyObject* codec;
    PyObject* encoding;
    PyObject* errors;
    PyObject* columns;
    int strip_bom;
    PyObject* text_delimiter;
    PyObject* read_function;
    int read_gives_bytes;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOOy#iOOUOpOOp", const_cast<char**>(keywords), &path, &file,
                                     &name, &delimiter, &delimiter_length, &decoding, &codec, &encoding, &errors,
                                     &columns, &strip_bom, &text_delimiter, &read_function, &read_gives_bytes)) {
        return -1;
    }
    InUse use(self);
    if (!use.ok()) return -1;
    if (self->opened) {
        PyErr_SetString(PyExc_RuntimeError, "a Reader is opened once");
        return -1;
    }
    if (delimiter_length != 1 || decoding < 0 || decoding > static_cast<int>(Decoding::Codec) ||
        (path != Py_None && !PyBytes_Check(path)) || (path == Py_None && file == Py_None) || !PyUnicode_Check(codec)) {
        PyErr_SetString(PyExc_ValueError, "_lintrow.Reader takes the arguments lintrow.Reader checked");
        return -1;
    }
    const char* const codec_name = PyUnicode_AsUTF8AndSize(codec, nullptr);
    const char* const errors_name = PyUnicode_AsUTF8AndSize(errors, nullptr);
    if (codec_name == nullptr || errors_name == nullptr) return -1;
    Py_ssize_t column_count = 0;
    Py_ssize_t* column_indexes = nullptr;
    if (columns != Py_None && (column_indexes = column_array(columns, column_count)) == nullptr) return -1;
    // The state's storage is aligned within the object, as its buffers need.
    auto address = reinterpret_cast<std::uintptr_t>(self->storage);
    address = (address + 63) & ~std::uintptr_t{63};
    auto* const state = new (reinterpret_cast<void*>(address)) ReaderState{};
    if (path != Py_None) {
        state->Opener = &kPathOpener;
        if (lintrow::prepare_file(*state, PyBytes_AsString(path)) == HFILE_ERROR) {
            PyMem_Free(column_indexes);
            if (PyErr_Occurred() == nullptr) {
                errno = state->ErrorCode;
                PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name);
            }
            return -1;
        }
    } else {
        // Whatever the file object is, it hands over what it has: only a read
        // of 0 bytes is its end.
        lintrow::prepare_source(*state, {read_file_object, nullptr, self}, platform::SourceKind::Live);
    }
    const char delimiter_text[2] = {delimiter[0], '\0'};
    lintrow::set_delim(*state, delimiter_text);
    // Committed: nothing below fails.
    self->state = state;
    self->opened = self->open = self->first_line = true;
    self->has_line = false;
    self->strip_bom = strip_bom != 0;
    self->read_gives_bytes = read_gives_bytes != 0;
    self->decoding = static_cast<Decoding>(decoding);
    self->delimiter = delimiter[0];
    self->line_num = 0;
    self->columns = column_indexes;
    self->column_count = column_count;
    self->codec_name = codec_name;
    self->errors_name = errors_name;
    const auto keep = [](PyObject*& slot, PyObject* value) {
        Py_INCREF(value);
        slot = value;
    };
    keep(self->name, name);
    keep(self->codec, codec);
    keep(self->encoding, encoding);
    keep(self->errors, errors);
    keep(self->text_delimiter, text_delimiter);
    if (path == Py_None) {
        keep(self->file, file);
        keep(self->read_function, read_function);
    }
    return 0;
}

PyObject* reader_next(PyObject* object) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!check_open(self)) return nullptr;
    InUse use(self);
    if (!use.ok()) return nullptr;
    const int scanned = scan_whole_line(self);
    if (scanned <= 0) return nullptr;  // at the end: no exception, which ends the iteration
    return make_row(self, false);
}

PyObject* reader_fields(PyObject* object, PyObject*) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!check_open(self)) return nullptr;
    InUse use(self);
    if (!use.ok()) return nullptr;
    if (!self->has_line) return PyList_New(0);
    return make_row(self, true);
}

PyObject* reader_line(PyObject* object, PyObject*) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!check_open(self)) return nullptr;
    InUse use(self);
    if (!use.ok()) return nullptr;
    const char* bytes = "";
    Py_ssize_t length = 0;
    if (self->has_line) whole_line(self, bytes, length);
    if (self->decoding == Decoding::Bytes) return PyBytes_FromStringAndSize(bytes, length);
    return PyUnicode_Decode(bytes, length, self->codec_name, self->errors_name);
}

// skip_to(prefix: bytes, other_prefix: bytes): the row of the first line that
// begins with either, or None when an empty line or the end comes first.
PyObject* reader_skip_to(PyObject* object, PyObject* args) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    const char* first;
    Py_ssize_t first_length;
    const char* second;
    Py_ssize_t second_length;
    if (!PyArg_ParseTuple(args, "y#y#", &first, &first_length, &second, &second_length)) return nullptr;
    if (!check_open(self)) return nullptr;
    InUse use(self);
    if (!use.ok()) return nullptr;
    for (unsigned lines = 1;; ++lines) {
        if (lines % 4096 == 0 && PyErr_CheckSignals() < 0) return nullptr;  // a long search can be stopped
        const int scanned = scan_whole_line(self);
        if (scanned < 0) return nullptr;
        const char* bytes;
        Py_ssize_t length;
        whole_line(self, bytes, length);
        if (scanned == 0 || length == 0) Py_RETURN_NONE;
        if ((length >= first_length && std::memcmp(bytes, first, static_cast<std::size_t>(first_length)) == 0) ||
            (length >= second_length && std::memcmp(bytes, second, static_cast<std::size_t>(second_length)) == 0)) {
            return make_row(self, false);
        }
    }
}

PyObject* reader_close(PyObject* object, PyObject*) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    InUse use(self);
    if (!use.ok()) return nullptr;
    if (self->open) {
        self->open = false;
        self->has_line = false;
        lintrow::close_file(*self->state);  // a file object given is the caller's: left open
    }
    Py_RETURN_NONE;
}

PyObject* reader_position(PyObject* object, void*) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!check_open(self)) return nullptr;
    return PyLong_FromUnsignedLongLong(lintrow::bytes_consumed(*self->state));
}

PyObject* reader_line_num(PyObject* object, void*) {
    return PyLong_FromLongLong(reinterpret_cast<ReaderObject*>(object)->line_num);
}

PyObject* reader_closed(PyObject* object, void*) {
    return PyBool_FromLong(reinterpret_cast<ReaderObject*>(object)->open ? 0 : 1);
}

PyObject* value_or_none(PyObject* value) {
    PyObject* const result = value != nullptr ? value : Py_None;
    Py_INCREF(result);
    return result;
}

PyObject* reader_encoding(PyObject* object, void*) { return value_or_none(reinterpret_cast<ReaderObject*>(object)->encoding); }
PyObject* reader_errors(PyObject* object, void*) { return value_or_none(reinterpret_cast<ReaderObject*>(object)->errors); }
PyObject* reader_name(PyObject* object, void*) { return value_or_none(reinterpret_cast<ReaderObject*>(object)->name); }
PyObject* reader_opened(PyObject* object, void*) {
    return PyBool_FromLong(reinterpret_cast<ReaderObject*>(object)->opened ? 1 : 0);
}

PyObject* reader_enter(PyObject* object, PyObject*) {
    Py_INCREF(object);
    return object;
}

PyObject* reader_exit(PyObject* object, PyObject*) { return reader_close(object, nullptr); }

PyObject* reader_iter(PyObject* object) {
    Py_INCREF(object);
    return object;
}

// A Reader collected while open warns, as an unclosed file does, and closes.
void reader_finalize(PyObject* object) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!self->open || self->busy != 0) return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    if (PyErr_ResourceWarning(object, 1, "unclosed %R", object) < 0) PyErr_WriteUnraisable(object);
    self->open = false;
    lintrow::close_file(*self->state);
    PyErr_Restore(type, value, traceback);
}

void reader_dealloc(PyObject* object) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    PyTypeObject* const type = Py_TYPE(object);
    // The package's Reader, a subclass, runs reader_finalize first (which
    // warns); here only the rest is closed.
    if (self->open) lintrow::close_file(*self->state);
    Py_XDECREF(self->name);
    Py_XDECREF(self->file);
    Py_XDECREF(self->read_function);
    Py_XDECREF(self->codec);
    Py_XDECREF(self->encoding);
    Py_XDECREF(self->errors);
    Py_XDECREF(self->text_delimiter);
    PyMem_Free(self->columns);
    PyMem_Free(self->scratch);
    PyMem_Free(self->starts);
    reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(object);
    Py_DECREF(type);
}

PyMethodDef reader_methods[] = {
    {"fields", reader_fields, METH_NOARGS,
     "fields() -> list\n\nAll fields of the current line; [] before the first line and after the end."},
    {"line", reader_line, METH_NOARGS,
     "line() -> str or bytes\n\nThe current line, whole; empty before the first line and after the end."},
    {"_skip_to", reader_skip_to, METH_VARARGS, "skip_to with both prefixes encoded."},
    {"close", reader_close, METH_NOARGS, "close()\n\nCloses the source; a file object given is left open."},
    {"__enter__", reader_enter, METH_NOARGS, nullptr},
    {"__exit__", reader_exit, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef reader_getset[] = {
    {"position", reader_position, nullptr, "Bytes consumed so far: the offset of the next line.", nullptr},
    {"line_num", reader_line_num, nullptr, "Lines read so far (a long line counts once).", nullptr},
    {"closed", reader_closed, nullptr, "True once close() has run.", nullptr},
    {"encoding", reader_encoding, nullptr, "The encoding of the fields; None when they are bytes.", nullptr},
    {"errors", reader_errors, nullptr, "The error handler of the decoding.", nullptr},
    {"name", reader_name, nullptr, "The path, or the file object's name.", nullptr},
    {"_opened", reader_opened, nullptr, "__init__ succeeded.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot reader_slots[] = {
    {Py_tp_doc, const_cast<char*>("The compiled Reader; lintrow.Reader checks its arguments.")},
    {Py_tp_init, reinterpret_cast<void*>(reader_init)},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
    {Py_tp_finalize, reinterpret_cast<void*>(reader_finalize)},
    {Py_tp_dealloc, reinterpret_cast<void*>(reader_dealloc)},
    {Py_tp_iter, reinterpret_cast<void*>(reader_iter)},
    {Py_tp_iternext, reinterpret_cast<void*>(reader_next)},
    {Py_tp_methods, reader_methods},
    {Py_tp_getset, reader_getset},
    {0, nullptr},
};

PyType_Spec reader_spec = {
    "lintrow._lintrow.Reader",
    static_cast<int>(sizeof(ReaderObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    reader_slots,
};

int module_exec(PyObject* module) {
    PyObject* const type = PyType_FromSpec(&reader_spec);
    if (type == nullptr) return -1;
    if (PyModule_AddObject(module, "Reader", type) != 0) {
        Py_DECREF(type);
        return -1;
    }
    return PyModule_AddIntConstant(module, "MAX_LINE_LENGTH", MAX_LINE_LENGTH);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "lintrow._lintrow", "The compiled core of lintrow.", 0, nullptr, module_slots,
    nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__lintrow() { return PyModuleDef_Init(&module_def); }
