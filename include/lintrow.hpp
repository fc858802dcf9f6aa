// The C++ face of Lintrow: a header-only wrapper over the reader objects of
// Lintrow.h (C++17).
//
//     lintrow::Reader orders("orders.csv");           // ',' by default
//     for (const lintrow::Row& row : orders) {
//         std::string_view id = row[0], total = row[7];   // fields in place
//     }
//
// A Reader owns its reader object (destroyed with it; movable, not
// copyable) and reads a path, a block of memory or any callable that fills
// a buffer. Rows are views into the reader's memory, valid until the next
// row. Long lines come as pieces of MAX_LINE_LENGTH, as from the C API,
// unless Options::join_long_lines joins them into whole lines (their fields
// then split by the wrapper). A failed open or read throws std::system_error
// (the system's code for a path), an exception thrown by a callable is
// thrown again from the scan that called it.
#ifndef LINTROW_HPP
#define LINTROW_HPP

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Lintrow.h"

namespace lintrow {

struct Options {
    char delimiter = ',';
    bool join_long_lines = false;  // whole lines, however long, instead of pieces
};

class Reader;

// One line and its fields, as views into the reader's memory.
class Row {
public:
    std::string_view text() const { return text_; }
    std::size_t size() const { return spans_ != nullptr ? spans_->size() : field_count_; }
    std::string_view operator[](std::size_t index) const;  // 0-based; empty beyond size()

private:
    friend class Reader;
    LintrowReader* reader_ = nullptr;
    std::string_view text_;
    std::size_t field_count_ = 0;
    const std::vector<std::string_view>* spans_ = nullptr;  // the fields of a joined line
};

class Reader {
public:
    // A file by path; throws std::system_error when it cannot be opened.
    explicit Reader(const std::string& path, Options options = {}) : Reader(options) {
        if (lintrow_open_path(reader_.get(), path.c_str()) == HFILE_ERROR) {
            throw std::system_error(lintrow_error(reader_.get()), std::generic_category(), "cannot open " + path);
        }
        lintrow_set_delim(reader_.get(), delimiter_text_);
    }

    // Bytes in memory, not copied: they must outlive the Reader.
    static Reader from_memory(std::string_view bytes, Options options = {}) {
        Reader reader(options);
        lintrow_open_memory(reader.reader_.get(), bytes.data(), bytes.size());
        lintrow_set_delim(reader.reader_.get(), reader.delimiter_text_);
        return reader;
    }

    // Any callable int(unsigned char* into, int size): a count, 0 at the end,
    // -1 on failure. `live` hands over whole lines as soon as they arrive.
    template <class Read>
    static Reader from_callable(Read read, Options options = {}, bool live = false) {
        Reader reader(options);
        reader.source_ = std::make_unique<Source>();
        reader.source_->read = std::move(read);
        lintrow_open_callback(reader.reader_.get(), &Source::call, nullptr, reader.source_.get(),
                              live ? LINTROW_LIVE : LINTROW_REGULAR);
        lintrow_set_delim(reader.reader_.get(), reader.delimiter_text_);
        return reader;
    }

    // Scans the next row; false at the end of the source.
    bool next();
    const Row& row() const { return row_; }
    // Bytes consumed so far, CR and LF included.
    std::uint64_t position() const { return static_cast<std::uint64_t>(lintrow_position(reader_.get())); }
    // The C reader, for the calls this class does not wrap.
    LintrowReader* get() const { return reader_.get(); }

    class iterator {
    public:
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using reference = const Row&;
        using pointer = const Row*;
        using iterator_category = std::input_iterator_tag;
        const Row& operator*() const { return reader_->row(); }
        const Row* operator->() const { return &reader_->row(); }
        iterator& operator++() {
            if (!reader_->next()) reader_ = nullptr;
            return *this;
        }
        bool operator==(const iterator& other) const { return reader_ == other.reader_; }
        bool operator!=(const iterator& other) const { return reader_ != other.reader_; }

    private:
        friend class Reader;
        explicit iterator(Reader* reader) : reader_(reader) {}
        Reader* reader_;
    };
    // Iterating scans: begin() reads the first row not yet read.
    iterator begin() { return iterator(next() ? this : nullptr); }
    iterator end() { return iterator(nullptr); }

private:
    struct Destroy {
        void operator()(LintrowReader* reader) const { lintrow_destroy_reader(reader); }
    };
    struct Source {
        std::function<int(unsigned char*, int)> read;
        std::exception_ptr error;
        static int LINTROW_CALL call(void* context, unsigned char* into, int size) {
            auto& source = *static_cast<Source*>(context);
            try {
                return source.read(into, size);
            } catch (...) {
                source.error = std::current_exception();  // no exception crosses the C library
                return -1;
            }
        }
    };

    explicit Reader(Options options) : reader_(lintrow_create_reader()), options_(options) {
        if (!reader_) throw std::bad_alloc();
        delimiter_text_[0] = options.delimiter;
    }
    void fail() {
        if (source_ && source_->error) std::rethrow_exception(std::exchange(source_->error, nullptr));
        throw std::system_error(lintrow_error(reader_.get()), std::generic_category(), "lintrow: read failed");
    }

    std::unique_ptr<LintrowReader, Destroy> reader_;
    std::unique_ptr<Source> source_;  // where the callback's context lives, moved with the Reader
    Options options_;
    char delimiter_text_[2] = {',', '\0'};
    Row row_;
    std::string joined_;
    std::vector<std::string_view> joined_fields_;
};

inline std::string_view Row::operator[](std::size_t index) const {
    if (spans_ != nullptr) return index < spans_->size() ? (*spans_)[index] : std::string_view();
    int length = 0;
    const char* const field = lintrow_field_view(reader_, static_cast<int>(index) + 1, &length);
    return field != nullptr ? std::string_view(field, static_cast<std::size_t>(length)) : std::string_view();
}

inline bool Reader::next() {
    LintrowReader* const reader = reader_.get();
    int length = lintrow_next_line(reader);
    const int status = lintrow_status(reader);
    if (status == LINTROW_STATUS_FAILED) fail();
    if (status != LINTROW_STATUS_LINE) return false;
    row_.reader_ = reader;
    row_.spans_ = nullptr;
    const char* text = lintrow_line_view(reader, nullptr);
    if (!options_.join_long_lines || length < MAX_LINE_LENGTH) {
        row_.text_ = std::string_view(text, static_cast<std::size_t>(length));
        row_.field_count_ = static_cast<std::size_t>(lintrow_fields(reader));
        return true;
    }
    // A full piece: the line goes on in the next scans, up to a shorter piece.
    joined_.assign(text, static_cast<std::size_t>(length));
    while (length == MAX_LINE_LENGTH) {
        length = lintrow_next_line(reader);
        if (lintrow_status(reader) == LINTROW_STATUS_FAILED) fail();
        if (lintrow_status(reader) != LINTROW_STATUS_LINE) break;
        joined_.append(lintrow_line_view(reader, nullptr), static_cast<std::size_t>(length));
    }
    joined_fields_.clear();
    std::string_view rest = joined_;
    for (std::size_t cut; (cut = rest.find(options_.delimiter)) != std::string_view::npos; rest.remove_prefix(cut + 1)) {
        joined_fields_.push_back(rest.substr(0, cut));
    }
    joined_fields_.push_back(rest);
    row_.text_ = joined_;
    row_.spans_ = &joined_fields_;
    return true;
}

}  // namespace lintrow

#endif  // LINTROW_HPP
