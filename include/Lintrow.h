/*
 * Lintrow: reads a delimited text file one line at a time and takes each
 * line apart into fields.
 *
 * Two faces over one reader. The ten functions below (PrepareFile to
 * SkipToLine, ordinals 1 to 10) work on the module's one reader; the reader
 * objects further down (lintrow_*, ordinals from 11, since 1.1.0) give a
 * host as many readers as it wants, over a path, a block of memory or a
 * read callback, with the line and its fields read in place. The contracts
 * below hold for both. docs/api.md has the model and examples.
 *
 * The module's reader: open a file with PrepareFile, choose the delimiter
 * with SetDelim (after PrepareFile, which resets it to NUL), pull lines with
 * NextLine, GetLine or SkipToLine, copy fields out with GetField, and close
 * the file with CloseFile. All calls must come from one thread at a time.
 *
 * Input format: LF ends a line; CR is dropped wherever it stands; every other
 * byte, NUL included, belongs to the line. A line longer than MAX_LINE_LENGTH
 * characters is delivered in pieces of MAX_LINE_LENGTH.
 *
 * Output: every copy goes into a buffer the host owns. The host passes the
 * address of its own pointer variable (a StringSlot) and maxlen, the most
 * characters it accepts; the buffer must hold maxlen + 1 bytes. A copy of
 * n = min(source length, maxlen) characters writes exactly n + 1 bytes:
 * the source up to its first NUL, NUL fill up to n, and a NUL at position n.
 * Nothing is ever written outside those n + 1 bytes. A negative maxlen, a
 * null slot or a slot holding a null pointer means no room: nothing is
 * written and the count is 0. A null input string counts as empty.
 *
 * A count of 0 doubles as "nothing to deliver": an empty line, the end of
 * the file, a failed read or a field number out of range. A scan that leaves
 * Pos() where it was is the end of the file.
 *
 * Long lines: a line of exactly MAX_LINE_LENGTH characters (or a multiple)
 * comes as its pieces and then one more scan that returns 0 while Pos()
 * advances: it takes the line's LF and is the end of that long line, not an
 * empty line. A host that stops at an empty line checks whether the previous
 * piece was MAX_LINE_LENGTH long.
 *
 * Bytes, not characters: lengths and the cut count bytes; there is no
 * quoting, and a UTF-8 byte-order mark is part of the first line.
 */
#ifndef LINTROW_H
#define LINTROW_H

#include <stddef.h> /* size_t */

/*
 * The version of this header and of the library built from it: major,
 * minor, patch. The major version is the shared object's SONAME version
 * (libLintrow.so.1); the build and the release scripts read it from here.
 * LINTROW_VERSION_NUMBER is one number to compare: 10000 * major + 100 *
 * minor + patch (1.1.0 is 10100).
 */
#define LINTROW_VERSION_MAJOR 1
#define LINTROW_VERSION_MINOR 1
#define LINTROW_VERSION_PATCH 0
#define LINTROW_VERSION_NUMBER (LINTROW_VERSION_MAJOR * 10000 + LINTROW_VERSION_MINOR * 100 + LINTROW_VERSION_PATCH)

/*
 * LINTROW_API: LINTROW_DLL_EXPORT=1 when building a DLL that exports with
 * __declspec, LINTROW_DLL_IMPORT=1 for a host that imports it that way, and
 * otherwise nothing on Windows (the .def file and import library do the work)
 * or default visibility elsewhere.
 */
#if defined(LINTROW_DLL_EXPORT) && (LINTROW_DLL_EXPORT == 1)
#  define LINTROW_API __declspec(dllexport)
#elif defined(LINTROW_DLL_IMPORT) && (LINTROW_DLL_IMPORT == 1)
#  define LINTROW_API __declspec(dllimport)
#elif defined(__GNUC__) && (__GNUC__ >= 4) && !defined(__MINGW32__) && !defined(_WIN32)
#  define LINTROW_API __attribute__((visibility("default")))
#else
#  define LINTROW_API
#endif

/* On 32-bit Windows every function removes its own arguments, as the
   system's own libraries do. */
#if defined(_WIN32) && !defined(_WIN64)
#  define LINTROW_CALL __stdcall
#else
#  define LINTROW_CALL
#endif

enum {
    READ_BUFFER_SIZE = 32768, /* bytes per read from the file */
    MAX_LINE_LENGTH = 1024,   /* characters per line; longer lines come in pieces */
    MAX_FIELDS = 1025         /* a line of 1024 delimiters holds 1025 fields */
};

#ifndef HFILE_ERROR
#  define HFILE_ERROR (-1)
#endif

/* The address of the host's pointer variable; the pointer designates a
   writable buffer of maxlen + 1 bytes. The library never changes the pointer. */
typedef char **StringSlot;

/* A reader object: opaque, made by lintrow_create_reader or
   lintrow_init_reader. */
typedef struct LintrowReader LintrowReader;

/* A host's source: reads up to size bytes into `into` and returns the count
   (fewer than asked is fine), 0 at the end, or -1 on failure. Its close, if
   given, returns 0 or -1. Both get the context the host gave. */
typedef int(LINTROW_CALL *LintrowReadFunction)(void *context, unsigned char *into, int size);
typedef int(LINTROW_CALL *LintrowCloseFunction)(void *context);

/* How a callback source delivers: LINTROW_REGULAR reads until each buffer is
   full and takes a short read as the end of a line cut off by the end of the
   data, as for a file; LINTROW_LIVE hands over whole lines as soon as they
   arrive and ends only at a read of 0, as for a pipe. */
enum { LINTROW_REGULAR = 0, LINTROW_LIVE = 1 };

/* What the last scan (next line, get line, skip to line) found: a line (its
   count may be 0: an empty line, or the end of a line of exactly
   MAX_LINE_LENGTH), the end of the source, or a failed read. NONE before
   the first scan after an open. */
enum { LINTROW_STATUS_NONE = 0, LINTROW_STATUS_LINE = 1, LINTROW_STATUS_END = 2, LINTROW_STATUS_FAILED = 3 };

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the file at path for reading and resets the reader: buffer empty,
   Pos() 0, delimiter NUL. The current line and Fields() stay as they were
   until the next scan. Does not close a file opened earlier.
   Returns the file handle, or HFILE_ERROR (-1) when the file cannot be
   opened (missing, a directory, no permission); the reset happens anyway. */
LINTROW_API int LINTROW_CALL PrepareFile(const char *path);

/* Sets the field delimiter to the first byte of delimiter (NUL for "").
   Call it after PrepareFile, which resets the delimiter. */
LINTROW_API void LINTROW_CALL SetDelim(const char *delimiter);

/* Closes the file opened by the last PrepareFile. Returns 0 on success,
   HFILE_ERROR when the close failed or when there is no open file (never
   opened, the open failed, or already closed). Lines already read into the
   buffer are still delivered afterwards; reading past them fails. */
LINTROW_API int LINTROW_CALL CloseFile(void);

/* Returns the number of fields of the current line (delimiters + 1); 1 after
   an empty line or the end of the file, 0 before the first line ever read. */
LINTROW_API int LINTROW_CALL Fields(void);

/* Returns the number of bytes consumed from the file since PrepareFile, CR
   and LF included: the file offset of the next line, as a 32-bit count: past
   2^31 - 1 it turns negative, and (unsigned)Pos() is the offset modulo 2^32. */
LINTROW_API int LINTROW_CALL Pos(void);

/* Scans the next line into the reader's own line buffer and indexes its
   fields. Returns its length (0 to MAX_LINE_LENGTH); 0 means an empty line,
   the end of the file or a failed read. Writes into no caller buffer.
   From a pipe, FIFO, device or socket it returns as soon as the line's LF, a
   full piece, the end of the source or a failed read is in hand; it blocks
   only while the line is incomplete and the writer still open. Closing the
   writing end ends a blocked scan, which then returns what it has. */
LINTROW_API int LINTROW_CALL NextLine(void);

/* Scans the next line like NextLine and copies it into the slot's buffer.
   Returns n = min(line length, maxlen) and writes n + 1 bytes. When the line
   is empty or the file has ended, returns 0 and writes nothing. */
LINTROW_API int LINTROW_CALL GetLine(StringSlot slot, int maxlen);

/* Copies the current line again, without scanning. Returns
   n = min(line length, maxlen) and writes n + 1 bytes, also for an empty line
   (an empty string, 0). Can be called any number of times. */
LINTROW_API int LINTROW_CALL CurrentRecord(StringSlot slot, int maxlen);

/* Copies field number index (1 to Fields()) of the current line, without its
   delimiter. Returns n = min(field length, maxlen) and writes n + 1 bytes; an
   empty field gives an empty string and 0. An index below 1 or above Fields()
   returns 0 and writes nothing. */
LINTROW_API int LINTROW_CALL GetField(int index, StringSlot slot, int maxlen);

/* Reads lines like GetLine until one whose copy in the buffer begins with
   prefix1 or prefix2 (an empty prefix matches any non-empty line) and returns
   its count; that line stays in the buffer and is the current line. Stops at
   the first empty line or the end of the file, leaving an empty string in the
   buffer and returning 0. Lines passed over are consumed. A prefix longer than
   maxlen cannot match. Writes at most maxlen + 1 bytes. */
LINTROW_API int LINTROW_CALL SkipToLine(const char *prefix1, const char *prefix2, StringSlot slot,
                                        int maxlen);

/*
 * Reader objects (since 1.1.0): any number of readers, each used by one
 * thread at a time; different readers may be used by different threads at
 * once. Every function takes the reader it works on; a null reader is
 * refused (the function returns 0, -1 or NULL, as for a failure).
 */

/* The library's version at run time, as LINTROW_VERSION_NUMBER: a host can
   check that the library it loaded has the reader objects (10100 or more). */
LINTROW_API int LINTROW_CALL lintrow_version_number(void);

/* The bytes of caller storage lintrow_init_reader needs, any alignment. */
LINTROW_API size_t LINTROW_CALL lintrow_reader_size(void);

/* Makes a reader in storage the host owns (at least lintrow_reader_size()
   bytes), so that the library allocates nothing. Returns the reader (inside
   that storage), or NULL when memory is NULL or size too small. The host
   frees the storage after lintrow_destroy_reader. */
LINTROW_API LintrowReader *LINTROW_CALL lintrow_init_reader(void *memory, size_t size);

/* Makes a reader in one block of the C heap; NULL when out of memory. */
LINTROW_API LintrowReader *LINTROW_CALL lintrow_create_reader(void);

/* Closes the reader's source if open and frees its block if the library
   made it. NULL is accepted and does nothing. */
LINTROW_API void LINTROW_CALL lintrow_destroy_reader(LintrowReader *reader);

/* Opening any source first closes the one the reader has open, then resets
   the reader as PrepareFile does (buffer empty, position 0, delimiter NUL,
   status NONE); the current line stays until the next scan. */

/* Opens the file at path (long Windows paths included): its handle, or -1
   (lintrow_error tells the system's reason). */
LINTROW_API int LINTROW_CALL lintrow_open_path(LintrowReader *reader, const char *path);

/* Reads size bytes at data, a regular source. The bytes are not copied as a
   whole: they must stay in place and unchanged until the reader is closed,
   opened again or destroyed. Returns 0, or -1 for NULL data with a size. */
LINTROW_API int LINTROW_CALL lintrow_open_memory(LintrowReader *reader, const void *data, size_t size);

/* Reads through the host's read function with its context; close (may be
   NULL) is called once, by lintrow_close or when the reader is opened again
   or destroyed. kind is LINTROW_REGULAR or LINTROW_LIVE. Returns 0, or -1
   for a NULL read or an unknown kind (nothing is opened then). */
LINTROW_API int LINTROW_CALL lintrow_open_callback(LintrowReader *reader, LintrowReadFunction read,
                                                    LintrowCloseFunction close, void *context, int kind);

/* Closes the source as CloseFile does: 0, or -1 when none is open or its
   close failed. Lines already in the buffer are still delivered. */
LINTROW_API int LINTROW_CALL lintrow_close(LintrowReader *reader);

/* SetDelim, NextLine, GetLine, CurrentRecord, Fields, GetField and
   SkipToLine on the given reader, with the same contracts. */
LINTROW_API void LINTROW_CALL lintrow_set_delim(LintrowReader *reader, const char *delimiter);
LINTROW_API int LINTROW_CALL lintrow_next_line(LintrowReader *reader);
LINTROW_API int LINTROW_CALL lintrow_get_line(LintrowReader *reader, StringSlot slot, int maxlen);
LINTROW_API int LINTROW_CALL lintrow_current_record(LintrowReader *reader, StringSlot slot, int maxlen);
LINTROW_API int LINTROW_CALL lintrow_fields(LintrowReader *reader);
LINTROW_API int LINTROW_CALL lintrow_get_field(LintrowReader *reader, int index, StringSlot slot, int maxlen);
LINTROW_API int LINTROW_CALL lintrow_skip_to_line(LintrowReader *reader, const char *prefix1, const char *prefix2,
                                                   StringSlot slot, int maxlen);

/* Scans lines in one call, for hosts whose every call costs much (Python's
   ctypes, .NET, VBA): each line's characters (CRs dropped, NULs kept, the
   pieces of a long line joined) followed by an LF, into text (size bytes,
   at least MAX_LINE_LENGTH + 1), and the position after each line into ends
   (max_lines entries; NULL for none). It stops before a scan that might not
   fit, after max_lines lines, at the end of the source or at a failed read.
   A long line may be cut between two calls: then text ends without an LF,
   and the next call's text goes on with the same line. Returns the number of
   whole lines (LFs) written and the bytes written in *used; 0 and 0 at the
   end or after a failed read (lintrow_status tells which). -1 for a NULL
   reader, text or used, a size below MAX_LINE_LENGTH + 1 or max_lines below 1. Afterwards the
   current line (views, fields, copies) is the last piece scanned. */
LINTROW_API int LINTROW_CALL lintrow_read_lines(LintrowReader *reader, char *text, int size, int *used,
                                                 long long *ends, int max_lines);

/* The bytes consumed since the open, CR and LF included, as a 64-bit count
   that does not wrap: the offset of the next line. -1 for a NULL reader. */
LINTROW_API long long LINTROW_CALL lintrow_position(LintrowReader *reader);

/* The current line in the reader's own memory: its first character, and its
   length in *length (may be NULL). Valid until the next scan, open, close
   or destroy of this reader; no NUL follows it and NULs inside are kept.
   Before any line, an empty view. */
LINTROW_API const char *LINTROW_CALL lintrow_line_view(LintrowReader *reader, int *length);

/* Field number index (1 to lintrow_fields()) of the current line in place,
   without its delimiter, valid as the line's view is. An index out of range
   gives NULL and a length of 0. */
LINTROW_API const char *LINTROW_CALL lintrow_field_view(LintrowReader *reader, int index, int *length);

/* What the last scan found (LINTROW_STATUS_*): tells an empty line, the end
   of the source and a failed read apart, which a count of 0 does not. */
LINTROW_API int LINTROW_CALL lintrow_status(LintrowReader *reader);

/* The system's code (errno, or GetLastError on Windows) of the last failed
   open or read of a path source; 0 if none failed, and 0 for the failures
   of memory and callback sources, whose reasons the host knows. */
LINTROW_API int LINTROW_CALL lintrow_error(LintrowReader *reader);

#ifdef __cplusplus
}
#endif

#endif /* LINTROW_H */
