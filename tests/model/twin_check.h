// What a host sees after one call, the library's beside the reference
// model's: the call's result, Fields(), Pos() and every byte of the host's
// buffer, guard bytes on both sides included. The differential fuzzer and
// the position sweep both compare through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Lintrow.h"
#include "reference_reader.h"
#include "support/files.h"

namespace lintrow::model {

using test::GuardedBuffer;

// What the library's reader reports after a call besides its result.
struct Counters {
    int fields;
    int pos;
};

// The first thing that differs after a call between a reader of the library
// and the model, in words; empty when nothing does.
inline std::string difference(long library_result, Counters library, long model_result, const ReferenceReader& model,
                              const GuardedBuffer& library_buffer, const GuardedBuffer& model_buffer) {
    const auto both = [](const char* what, long library, long model_value) {
        return std::string(what) + ": library " + std::to_string(library) + ", model " + std::to_string(model_value);
    };
    if (library_result != model_result) return both("result", library_result, model_result);
    if (library.fields != model.Fields()) return both("Fields()", library.fields, model.Fields());
    if (library.pos != model.Pos()) return both("Pos()", library.pos, model.Pos());
    const auto& library_bytes = library_buffer.all();
    const auto& model_bytes = model_buffer.all();
    if (library_bytes != model_bytes) {
        std::size_t at = 0;
        while (library_bytes[at] == model_bytes[at]) ++at;
        const long offset = static_cast<long>(at) - static_cast<long>(GuardedBuffer::kGuard);
        return both(("buffer byte " + std::to_string(offset)).c_str(), static_cast<unsigned char>(library_bytes[at]),
                    static_cast<unsigned char>(model_bytes[at]));
    }
    return {};
}

// A reader object's views of its current line and of every field (and of
// the indexes just out of range) against the model's copies of them: a copy
// holds the text up to its first NUL, the view all of it. Empty when they
// agree. (The model's copies change nothing of its state.)
inline std::string view_difference(LintrowReader* reader, ReferenceReader& model) {
    const auto same = [](const char* view, int view_length, const char* copy, int copy_length) {
        if (view_length != copy_length) return false;
        const std::size_t visible = std::strlen(copy);
        return std::memcmp(view, copy, visible) == 0 &&
               (visible == static_cast<std::size_t>(view_length) || view[visible] == '\0');
    };
    char text[MAX_LINE_LENGTH + 1];
    char* slot = text;
    int length = -1;
    const char* view = lintrow_line_view(reader, &length);
    const int line_length = model.CurrentRecord(&slot, MAX_LINE_LENGTH);
    if (!same(view, length, text, line_length)) return "the line's view differs from the model's line";
    const int count = model.Fields();
    if (lintrow_fields(reader) != count) return "lintrow_fields() differs from the model's Fields()";
    for (int index = 0; index <= count + 1; ++index) {
        view = lintrow_field_view(reader, index, &length);
        const int field_length = model.GetField(index, &slot, MAX_LINE_LENGTH);
        if (index < 1 || index > count) {
            if (view != nullptr || length != 0) return "field view " + std::to_string(index) + " out of range";
        } else if (!same(view, length, text, field_length)) {
            return "field view " + std::to_string(index) + " differs from the model's field";
        }
    }
    if (static_cast<std::uint32_t>(lintrow_position(reader)) != static_cast<std::uint32_t>(model.Pos())) {
        return "lintrow_position() differs from the model's Pos()";
    }
    return {};
}

}  // namespace lintrow::model
