/* The module's exports in ordinal order, from 1: the one list that the
   export shells, the Windows .def, the shared object's version script and
   the tests' checks are all made from (CMake and the check scripts read the
   X(...) lines). Each entry: the name, and the bytes of arguments a 32-bit
   Windows __stdcall function removes (its decoration, _GetLine@8). */
#ifndef LINTROW_EXPORT_LIST_H
#define LINTROW_EXPORT_LIST_H

/* The ten, ordinals 1 to 10, in alphabetical order. */
#define LINTROW_TEN_EXPORTS(X) \
    X(CloseFile, 0)            \
    X(CurrentRecord, 8)        \
    X(Fields, 0)               \
    X(GetField, 12)            \
    X(GetLine, 8)              \
    X(NextLine, 0)             \
    X(Pos, 0)                  \
    X(PrepareFile, 4)          \
    X(SetDelim, 4)             \
    X(SkipToLine, 16)

/* The reader objects, ordinals from 11, since 1.1.0. New ones go at the end. */
#define LINTROW_READER_EXPORTS(X)   \
    X(lintrow_version_number, 0)    \
    X(lintrow_reader_size, 0)       \
    X(lintrow_init_reader, 8)       \
    X(lintrow_create_reader, 0)     \
    X(lintrow_destroy_reader, 4)    \
    X(lintrow_open_path, 8)         \
    X(lintrow_open_memory, 12)      \
    X(lintrow_open_callback, 20)    \
    X(lintrow_close, 4)             \
    X(lintrow_set_delim, 8)         \
    X(lintrow_next_line, 4)         \
    X(lintrow_get_line, 12)         \
    X(lintrow_current_record, 12)   \
    X(lintrow_fields, 4)            \
    X(lintrow_get_field, 16)        \
    X(lintrow_skip_to_line, 20)     \
    X(lintrow_position, 4)          \
    X(lintrow_line_view, 8)         \
    X(lintrow_field_view, 12)       \
    X(lintrow_status, 4)            \
    X(lintrow_error, 4)             \
    X(lintrow_read_lines, 24)

#define LINTROW_EXPORTS(X) LINTROW_TEN_EXPORTS(X) LINTROW_READER_EXPORTS(X)

#endif /* LINTROW_EXPORT_LIST_H */
