// The compiled core of the Python package: a Reader type over the reader
// library, linked in statically. Each Reader holds a reader state of its own
// inside the object, so any number may be open at once and different
// Readers may be used from different threads; a fill releases the GIL.
// Built against Python's stable ABI.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "reader/reader.h"

namespace {

using lintrow::ReaderState;

// Each Reader opens its path with the GIL released and reads it with the
// GIL released around every read: a slow disk or a pipe lets the other
// threads run. The reader's own source, not a table shared by all.
int LINTROW_CALL read_releasing_gil(void* context, unsigned char* into, int size) {
    PyThreadState* const saved = PyEval_SaveThread();
    const int got = lintrow::platform::read_file(context, into, size);
    PyEval_RestoreThread(saved);
    return got;
}
lintrow::platform::Handle open_releasing_gil(void* /*context*/, const char* path, lintrow::platform::OpenInfo& info,
                                             lintrow::platform::SourceKind& kind,
                                             lintrow::platform::ByteSource& source) {
    PyThreadState* const saved = PyEval_SaveThread();
    const lintrow::platform::Handle handle = lintrow::platform::open_file(path, info, kind, source);
    PyEval_RestoreThread(saved);
    if (handle != lintrow::platform::kFailed) source.read = read_releasing_gil;
    return handle;
}
constexpr lintrow::PathOpener kOpenerReleasingGil = {open_releasing_gil, nullptr};

// How a field's bytes become an object.
enum class Decoding : std::uint8_t { Bytes, Utf8, Latin1, Ascii, Codec };

struct ReaderObject {
    PyObject_HEAD
    ReaderState* state;  // in `storage`, aligned as the state needs
    int busy;            // a call is running on this Reader (another thread may hold the GIL meanwhile)
    bool open;           // the file is open: close() has not run
    bool whole_in_scratch;  // the current line is in `scratch`, not in the state
    Decoding decoding;
    char delimiter;
    PyObject* encoding;        // str, or None in bytes mode
    PyObject* errors;          // str
    const char* encoding_name;  // encoding's UTF-8 text, alive with it
    const char* errors_name;    // errors' UTF-8 text, alive with it
    PyObject* text_delimiter;  // the delimiter as a str, for a codec decoded whole
    Py_ssize_t* columns;       // 0-based indexes, or nullptr for every field
    Py_ssize_t column_count;
    char* scratch;             // a line joined from its pieces
    Py_ssize_t scratch_length;
    Py_ssize_t scratch_capacity;
    Py_ssize_t* scratch_starts;  // where each field of the line in scratch starts
    Py_ssize_t scratch_starts_capacity;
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

// Appends the piece in the state, each field cut at its first NUL, as a C
// host's copies cut it. When the field before the cut ended at a NUL
// (`cut`), the rest of that field is not delivered: the piece starts at its
// first delimiter. `cut` becomes whether the line's last field so far ended
// at a NUL.
bool append_piece(ReaderObject* self, bool& cut) {
    ReaderState& state = *self->state;
    const char* const text = lintrow::line_text(state);
    const std::int32_t count = lintrow::fields(state);
    const bool previous_cut = cut;
    for (std::int32_t index = previous_cut ? 1 : 0; index < count; ++index) {
        if (index > 0 && !scratch_append(self, &self->delimiter, 1)) return false;
        const lintrow::FieldSpan span = lintrow::field_span(state, index);
        const void* const nul = std::memchr(text + span.start, '\0', static_cast<std::size_t>(span.length));
        const Py_ssize_t visible = nul != nullptr ? static_cast<const char*>(nul) - (text + span.start) : span.length;
        if (!scratch_append(self, text + span.start, visible)) return false;
        cut = nul != nullptr;
    }
    return true;
}

// Scans the next whole line. 1 with the line in the state or in scratch,
// 0 at the end of the file, -1 with an exception set.
int scan_whole_line(ReaderObject* self) {
    ReaderState& state = *self->state;
    std::int32_t length = lintrow::next_line(state);
    self->whole_in_scratch = false;
    // A scan that consumed nothing is the end: told by the scan itself, not
    // by a position that wraps at 2^32.
    if (length == 0) return lintrow::last_scan(state) == lintrow::ScanOutcome::Line ? 1 : 0;
    const bool clean =
        state.LineInPlace || std::memchr(state.LineText, '\0', static_cast<std::size_t>(length)) == nullptr;
    if (length < MAX_LINE_LENGTH && clean) return 1;
    // A line with a NUL or of more than one piece is joined in scratch.
    self->scratch_length = 0;
    self->whole_in_scratch = true;
    bool cut = false;
    if (!append_piece(self, cut)) return -1;
    // A full piece goes on in the next scan; a 0 from that scan is the end
    // of this long line (its LF), not an empty line of its own.
    while (length == MAX_LINE_LENGTH) {
        length = lintrow::next_line(state);
        if (length == 0) break;
        if (!append_piece(self, cut)) return -1;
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

// Indexes the line in scratch as the state indexes its own: where each
// field starts, and after the last the line's length + 1. Returns the
// field count, or -1 with an exception set.
Py_ssize_t index_scratch(ReaderObject* self) {
    Py_ssize_t count = 0;
    Py_ssize_t start = 0;
    for (;;) {
        if (count + 2 > self->scratch_starts_capacity) {
            const Py_ssize_t capacity = self->scratch_starts_capacity < 64 ? 64 : 2 * self->scratch_starts_capacity;
            auto* const grown = static_cast<Py_ssize_t*>(
                PyMem_Realloc(self->scratch_starts, sizeof(Py_ssize_t) * static_cast<std::size_t>(capacity)));
            if (grown == nullptr) {
                PyErr_NoMemory();
                return -1;
            }
            self->scratch_starts = grown;
            self->scratch_starts_capacity = capacity;
        }
        self->scratch_starts[count++] = start;
        const void* const stop = start < self->scratch_length
                                     ? std::memchr(self->scratch + start, self->delimiter,
                                                   static_cast<std::size_t>(self->scratch_length - start))
                                     : nullptr;
        if (stop == nullptr) break;
        start = static_cast<const char*>(stop) - self->scratch + 1;
    }
    self->scratch_starts[count] = self->scratch_length + 1;
    return count;
}

// The current line, whole: in scratch, or the state's line text.
void whole_line(ReaderObject* self, const char*& bytes, Py_ssize_t& length) {
    if (self->whole_in_scratch) {
        bytes = self->scratch;
        length = self->scratch_length;
    } else {
        bytes = lintrow::line_text(*self->state);
        length = self->state->LineLength;
    }
}

// The row of the current line: the fields asked for (all, or the columns,
// None for a column past the last field).
PyObject* make_row(ReaderObject* self, bool all_fields) {
    const char* line;
    Py_ssize_t line_length;
    whole_line(self, line, line_length);
    const bool every = all_fields || self->columns == nullptr;
    if (self->decoding == Decoding::Codec) {
        // A multi-byte encoding: decoded whole, then split at the delimiter
        // character, so that a character holding the delimiter byte stays whole.
        PyObject* const text = PyUnicode_Decode(line, line_length, self->encoding_name, self->errors_name);
        if (text == nullptr) return nullptr;
        PyObject* const fields = PyUnicode_Split(text, self->text_delimiter, -1);
        Py_DECREF(text);
        if (fields == nullptr || every) return fields;
        const Py_ssize_t count = PyList_Size(fields);
        PyObject* const row = PyList_New(self->column_count);
        for (Py_ssize_t i = 0; row != nullptr && i < self->column_count; ++i) {
            PyObject* item = self->columns[i] < count ? PyList_GetItem(fields, self->columns[i]) : Py_None;
            Py_INCREF(item);
            PyList_SetItem(row, i, item);
        }
        Py_DECREF(fields);
        return row;
    }
    // Where each field starts: the state's index for a line in the state,
    // the delimiters found in scratch otherwise.
    const bool indexed = !self->whole_in_scratch;
    const Py_ssize_t count = indexed ? lintrow::fields(*self->state) : index_scratch(self);
    if (count < 0) return nullptr;
    const auto field = [&](Py_ssize_t index) -> PyObject* {
        if (index >= count) {
            Py_INCREF(Py_None);
            return Py_None;
        }
        if (indexed) {
            const lintrow::FieldSpan span = lintrow::field_span(*self->state, static_cast<std::int32_t>(index));
            return make_field(self, line + span.start, span.length);
        }
        const Py_ssize_t start = self->scratch_starts[index];
        return make_field(self, line + start, self->scratch_starts[index + 1] - 1 - start);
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

Decoding decoding_of(PyObject* encoding) {
    if (encoding == Py_None) return Decoding::Bytes;
    // The codec's own name, as Python normalizes it.
    PyObject* const codecs = PyImport_ImportModule("codecs");
    if (codecs == nullptr) return Decoding::Codec;
    PyObject* const info = PyObject_CallMethod(codecs, "lookup", "O", encoding);
    Py_DECREF(codecs);
    if (info == nullptr) return Decoding::Codec;  // the error stays set
    PyObject* const name = PyObject_GetAttrString(info, "name");
    Py_DECREF(info);
    if (name == nullptr) return Decoding::Codec;
    const char* const text = PyUnicode_AsUTF8AndSize(name, nullptr);
    Decoding decoding = Decoding::Codec;
    if (text != nullptr) {
        if (std::strcmp(text, "utf-8") == 0) decoding = Decoding::Utf8;
        if (std::strcmp(text, "iso8859-1") == 0) decoding = Decoding::Latin1;
        if (std::strcmp(text, "ascii") == 0) decoding = Decoding::Ascii;
    }
    Py_DECREF(name);
    return decoding;
}

// Reader(path: bytes, delimiter: bytes, encoding: str | None, errors: str,
// columns: sequence of int | None): the arguments already checked and
// encoded by the package's Reader.
int reader_init(PyObject* object, PyObject* args, PyObject* kwargs) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    static const char* keywords[] = {"path", "delimiter", "encoding", "errors", "columns", nullptr};
    const char* path;
    const char* delimiter;
    Py_ssize_t delimiter_length;
    PyObject* encoding;
    PyObject* errors;
    PyObject* columns;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "yy#OUO", const_cast<char**>(keywords), &path, &delimiter,
                                     &delimiter_length, &encoding, &errors, &columns)) {
        return -1;
    }
    if (self->open || self->state != nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "a Reader is opened once");
        return -1;
    }
    if (delimiter_length != 1 || delimiter[0] == '\0') {
        PyErr_SetString(PyExc_ValueError, "the delimiter must be one byte, not NUL");
        return -1;
    }
    if (encoding != Py_None && !PyUnicode_Check(encoding)) {
        PyErr_SetString(PyExc_TypeError, "encoding must be a str or None");
        return -1;
    }
    const Decoding decoding = decoding_of(encoding);
    if (PyErr_Occurred() != nullptr) return -1;
    if (columns != Py_None) {
        PyObject* const sequence = PySequence_Fast(columns, "columns must be a sequence of field indexes");
        if (sequence == nullptr) return -1;
        const Py_ssize_t count = PySequence_Size(sequence);
        self->columns = static_cast<Py_ssize_t*>(PyMem_Malloc(sizeof(Py_ssize_t) * static_cast<std::size_t>(count + 1)));
        if (self->columns == nullptr) {
            Py_DECREF(sequence);
            PyErr_NoMemory();
            return -1;
        }
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyObject* const item = PySequence_GetItem(sequence, i);
            const Py_ssize_t index = item != nullptr && PyLong_Check(item) ? PyLong_AsSsize_t(item) : -1;
            Py_XDECREF(item);
            if (index < 0) {
                Py_DECREF(sequence);
                if (PyErr_Occurred() == nullptr || PyErr_ExceptionMatches(PyExc_OverflowError)) {
                    PyErr_Clear();
                    PyErr_Format(PyExc_ValueError, "columns[%zd] must be a field index: an int from 0 on", i);
                }
                return -1;
            }
            self->columns[i] = index;
        }
        self->column_count = count;
        Py_DECREF(sequence);
    }
    if (decoding == Decoding::Codec) {
        self->text_delimiter = PyUnicode_Decode(delimiter, 1, PyUnicode_AsUTF8AndSize(encoding, nullptr), "strict");
        if (self->text_delimiter == nullptr) return -1;
    }
    self->errors_name = PyUnicode_AsUTF8AndSize(errors, nullptr);
    if (self->errors_name == nullptr) return -1;
    if (encoding != Py_None) {
        self->encoding_name = PyUnicode_AsUTF8AndSize(encoding, nullptr);
        if (self->encoding_name == nullptr) return -1;
    }
    Py_INCREF(encoding);
    self->encoding = encoding;
    Py_INCREF(errors);
    self->errors = errors;
    self->decoding = decoding;
    self->delimiter = delimiter[0];
    // The state's storage is aligned within the object, as its buffers need.
    auto address = reinterpret_cast<std::uintptr_t>(self->storage);
    address = (address + 63) & ~std::uintptr_t{63};
    self->state = new (reinterpret_cast<void*>(address)) ReaderState{};
    self->state->Opener = &kOpenerReleasingGil;
    if (lintrow::prepare_file(*self->state, path) == HFILE_ERROR) {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path);
        return -1;
    }
    self->open = true;
    const char delimiter_text[2] = {delimiter[0], '\0'};
    lintrow::set_delim(*self->state, delimiter_text);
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
    return make_row(self, true);
}

PyObject* reader_line(PyObject* object, PyObject*) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!check_open(self)) return nullptr;
    InUse use(self);
    if (!use.ok()) return nullptr;
    const char* bytes;
    Py_ssize_t length;
    whole_line(self, bytes, length);
    if (self->decoding == Decoding::Bytes) return PyBytes_FromStringAndSize(bytes, length);
    return PyUnicode_Decode(bytes, length, self->encoding_name, self->errors_name);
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
    for (;;) {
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
        lintrow::close_file(*self->state);
    }
    Py_RETURN_NONE;
}

PyObject* reader_position(PyObject* object, void*) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    if (!check_open(self)) return nullptr;
    return PyLong_FromUnsignedLong(static_cast<std::uint32_t>(lintrow::position(*self->state)));
}

PyObject* reader_closed(PyObject* object, void*) {
    return PyBool_FromLong(reinterpret_cast<ReaderObject*>(object)->open ? 0 : 1);
}

PyObject* reader_encoding(PyObject* object, void*) {
    PyObject* const encoding = reinterpret_cast<ReaderObject*>(object)->encoding;
    PyObject* const result = encoding != nullptr ? encoding : Py_None;
    Py_INCREF(result);
    return result;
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

void reader_dealloc(PyObject* object) {
    auto* const self = reinterpret_cast<ReaderObject*>(object);
    PyTypeObject* const type = Py_TYPE(object);
    if (self->open) lintrow::close_file(*self->state);
    Py_XDECREF(self->encoding);
    Py_XDECREF(self->errors);
    Py_XDECREF(self->text_delimiter);
    PyMem_Free(self->columns);
    PyMem_Free(self->scratch);
    PyMem_Free(self->scratch_starts);
    reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(object);
    Py_DECREF(type);
}

PyMethodDef reader_methods[] = {
    {"fields", reader_fields, METH_NOARGS, "The fields of the current line, all of them."},
    {"line", reader_line, METH_NOARGS, "The current line, whole."},
    {"_skip_to", reader_skip_to, METH_VARARGS, "skip_to with both prefixes encoded."},
    {"close", reader_close, METH_NOARGS, "Closes the file; closing again does nothing."},
    {"__enter__", reader_enter, METH_NOARGS, nullptr},
    {"__exit__", reader_exit, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef reader_getset[] = {
    {"position", reader_position, nullptr, "Bytes consumed so far: the offset of the next line, modulo 4 GiB.", nullptr},
    {"closed", reader_closed, nullptr, "True once close() has run.", nullptr},
    {"encoding", reader_encoding, nullptr, "The encoding of the fields; None when they are bytes.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot reader_slots[] = {
    {Py_tp_doc, const_cast<char*>("A reader of one file with a state of its own; see lintrow.Reader.")},
    {Py_tp_init, reinterpret_cast<void*>(reader_init)},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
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
