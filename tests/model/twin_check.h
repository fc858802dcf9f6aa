// What a host sees after one call, the library's beside the reference
// model's: the call's result, Fields(), Pos() and every byte of the host's
// buffer, guard bytes on both sides included. The differential fuzzer and
// the position sweep both compare through it.
#pragma once

#include <cstddef>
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

}  // namespace lintrow::model
