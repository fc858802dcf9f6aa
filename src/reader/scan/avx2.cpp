// The scanner kernel for AVX2, chosen at run time when the CPU has it.
#include <immintrin.h>

#include "scan_blocks.h"
#include "scan_line.h"

namespace lintrow {
namespace {

__m256i load_table(const ByteTable& table) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.entries)); }

struct Avx2 {
    struct Pattern {
        __m256i line_ends, stops, delimiter;
    };
    static Pattern pattern(unsigned char delimiter) {
        return {load_table(kLineEnds), load_table(kStops), _mm256_set1_epi8(static_cast<char>(delimiter))};
    }
    // The movemask result goes through uint32_t first: an int with bit 31 set would otherwise
    // sign-extend and fill the upper half that the high block's bits are shifted into.
    static std::uint64_t bits(__m256i hits) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)); }
    // `ends` marks the bytes `table` keeps.
    static BlockMasks masks(__m256i low, __m256i high, __m256i table, __m256i delimiter) {
        // _mm256_shuffle_epi8 indexes each 16-byte lane by a byte's low four bits and gives 0 when
        // its high bit is set, so only bytes equal to their table entry compare true.
        const auto ends = [&](__m256i block) { return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, block), block); };
        return {bits(ends(low)) | bits(ends(high)) << 32,
                bits(_mm256_cmpeq_epi8(low, delimiter)) | bits(_mm256_cmpeq_epi8(high, delimiter)) << 32};
    }
    static BlockMasks classify(const unsigned char* bytes, const Pattern& p) {
        // Aligned loads hold here: classify_blocks passes ReadBuffer plus a multiple of 64, and
        // ReadBuffer is 64-byte aligned.
        return masks(_mm256_load_si256(reinterpret_cast<const __m256i*>(bytes)),
                     _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32)), p.stops, p.delimiter);
    }
    static BlockMasks copy_and_classify(const unsigned char* bytes, char* to, const Pattern& p) {
        // Unaligned, as the kernel starts at any byte; all 64 bytes are stored even past the
        // line's end, which the kScanSlack room covers, and NUL is not a line end here.
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
        return masks(low, high, p.line_ends, p.delimiter);
    }
};

KernelResult kernel(ReaderState& reader, std::int32_t pos, std::int32_t limit, LineCursor& line) {
    return scan_blocks<Avx2>(reader, pos, limit, line);
}

void classify(ReaderState& reader, std::int32_t first_word, std::int32_t end_word, bool line_ends) {
    classify_blocks<Avx2>(reader, first_word, end_word, line_ends);
}

}  // namespace

constinit const ScanFunctions kAvx2Scan = scan_functions_of<kernel, classify>(ScanPath::Avx2);

}  // namespace lintrow
