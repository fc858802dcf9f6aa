// Generates deterministic input files and measures, for each, reading the
// file alone, counting its line feeds with memchr, the NextLine loop and a
// full pull (GetLine, Fields, GetField for every field) on the library's
// best and scalar scan paths, and the same two loops over the plain
// reference model from the tests; then the reader objects: every field
// through the views, the NextLine loop over the file mapped into memory (a
// memory source) beside a memchr count over the same mapping, and two
// readers interleaved line by line beside one reader reading both files one
// after the other. One thread, page cache warm.
//
//   lintrow_bench [--dir DIR] [--scale N]      all files; sizes divided by N
//   lintrow_bench --nextline-only FILE BYTES [PATH]
//                                              NextLine over the first BYTES on
//                                              a scan path (default the best),
//                                              for counting instructions
//   lintrow_bench --pull-only FILE DELIMITER   the full pull over FILE
//   lintrow_bench --headline-file [--dir DIR] [--scale N]
//                                              writes only the headline file
//                                              and prints its path
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Lintrow.h"
#include "model/reference_reader.h"
#include "reader/scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

// Describes one generated input: a display name whose text up to the first space becomes the file
// name, the delimiter the library is told to use, the size in MiB before division by --scale, and
// the generator that appends one line and advances the seed it is given.
struct Shape {
    const char* name;
    const char* delimiter;
    std::size_t megabytes;
    std::string (*line)(std::uint64_t& seed);
};

// Xorshift step with shifts 13, 7 and 17; the seed is updated in place, so each generator call
// moves the shared sequence on and the same starting seed always yields the same file.
std::uint64_t next_random(std::uint64_t& seed) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
}

// Builds an eight-field comma line from a single random value by taking different bit ranges of
// it, e.g. r % 1000000 for the first field and (r >> 50) % 2 for the final Y or N; it ends with CR
// LF.
std::string csv_line(std::uint64_t& seed) {
    static const char* const kWords[] = {"alpha", "Bravo Ltd", "charlie", "delta-echo", "foxtrot", "golf club", "hotel", "india"};
    const std::uint64_t r = next_random(seed);
    std::string line = std::to_string(r % 1000000) + ",";
    line += kWords[r % 8];
    line += "," + std::to_string((r >> 8) % 100000) + "." + std::to_string((r >> 20) % 100) + ",";
    line += kWords[(r >> 24) % 8];
    line += ",2026-" + std::to_string(1 + (r >> 28) % 12) + "-" + std::to_string(1 + (r >> 32) % 28) + ",";
    line += std::to_string((r >> 36) % 10) + ",";
    line += kWords[(r >> 40) % 8];
    line += std::string(" note ") + std::to_string((r >> 44) % 997) + ",";
    line += (r >> 50) % 2 ? "Y" : "N";
    return line + "\r\n";
}

// Holds no comma, so under the shape's "," delimiter every line is a single field and the scan
// finds line feeds only.
std::string log_line(std::uint64_t& seed) {
    const std::uint64_t r = next_random(seed);
    std::string line = "2026-12-08T18:" + std::to_string(10 + r % 50) + ":" + std::to_string(10 + (r >> 8) % 50) +
                       " INFO worker-" + std::to_string((r >> 16) % 16) + " request served in " +
                       std::to_string((r >> 24) % 5000) + " us for client " + std::to_string((r >> 40) % 65536);
    return line + "\n";
}

// Writes 20 to 59 one-letter fields; the trailing comma of the last field is overwritten by the
// line feed, so a 20-field line is 40 bytes with no empty field at its end.
std::string tiny_fields_line(std::uint64_t& seed) {
    const std::uint64_t r = next_random(seed);
    std::string line;
    const int fields = 20 + static_cast<int>(r % 40);
    for (int i = 0; i < fields; ++i) {
        line += static_cast<char>('a' + (r >> (i % 60)) % 26);
        line += ',';
    }
    line.back() = '\n';
    return line;
}

// Appends "field value N;" pieces until the line reaches a random target of 1100 to 4099 bytes, so
// it overshoots by at most one piece; the second random call inside the loop advances the same
// seed.
std::string long_line(std::uint64_t& seed) {
    const std::uint64_t r = next_random(seed);
    std::string line;
    const std::size_t length = 1100 + r % 3000;
    while (line.size() < length) line += "field value " + std::to_string(next_random(seed) % 100000) + ";";
    return line + "\r\n";
}

// The first entry is the headline shape that --headline-file writes; main walks all four in this
// order.
const Shape kShapes[] = {
    {"csv-crlf (headline)", ",", 256, csv_line},
    {"log-lf-no-delimiter", ",", 64, log_line},
    {"one-byte-fields", ",", 64, tiny_fields_line},
    {"long-lines", ";", 64, long_line},
};

// Returns a path such as DIR/csv-crlf-268435456.txt for the headline shape at scale 1, so each
// size gets a file of its own.
std::string make_file(const std::string& directory, const Shape& shape, std::size_t bytes) {
    std::string name = shape.name;
    name = name.substr(0, name.find(' '));
    const std::string path = directory + "/" + name + "-" + std::to_string(bytes) + ".txt";
    // A file of exactly the wanted size is reused without checking its bytes, which keeps repeated
    // runs from regenerating hundreds of MiB.
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == bytes) return path;
    std::string content;
    content.reserve(bytes + 8192);
    // Every call starts from the same seed, so a file of a given shape and size is byte-for-byte
    // the same on each run.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    while (content.size() < bytes) content += shape.line(seed);
    // Generation stops after the line that crosses the size, so cutting to `bytes` can leave the
    // last line without its line feed.
    content.resize(bytes);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
    return path;
}

// The median of `runs` timings of `work`, in seconds; `sink` keeps results
// alive.
volatile std::uint64_t sink;
// `runs` must be at least 1. The sorted times are indexed at size / 2: for 5 runs that is the
// third fastest, for 1 run the only one.
double median_time(int runs, const std::function<std::uint64_t()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        sink = work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A failed open gives fd -1, the first read fails and the total is 0; the loop also ends at end of
// file, when read returns 0.
std::uint64_t read_alone(const std::string& path) {
    // Static so the block is not on the stack and is reused across runs; this relies on the
    // benchmark being single-threaded.
    static unsigned char block[READ_BUFFER_SIZE];
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::uint64_t total = 0;
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) total += static_cast<std::uint64_t>(got);
    ::close(fd);
    return total;
}

std::uint64_t count_line_feeds(const std::string& path) {
    static unsigned char block[READ_BUFFER_SIZE];
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::uint64_t lines = 0;
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) {
        const unsigned char* at = block;
        const unsigned char* const end = block + got;
        // Each hit moves `at` one past the line feed, so the next memchr searches only the rest of
        // the block; the count matches a line count when every line ends in LF.
        while ((at = static_cast<const unsigned char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
            ++lines;
            ++at;
        }
    }
    ::close(fd);
    return lines;
}

// Scans until a scan consumes nothing (the end of the file), asking each
// line's field count as a host that walks lines does.
template <class Reader>
std::uint64_t next_line_loop(Reader& reader, std::uint64_t bytes) {
    // With bytes set to UINT64_MAX only a zero-byte step ends the loop; a smaller limit stops
    // after the line that crosses it, e.g. 40-byte lines and a limit of 100 count three lines
    // covering 120 bytes.
    std::uint64_t fields = 0;
    std::uint64_t consumed = 0;
    for (;;) {
        const int before = reader.Pos();
        reader.NextLine();
        // Pos is an int; taking the difference in 32 unsigned bits keeps the step right when the
        // position wraps past INT_MAX on a large file.
        const auto step = static_cast<std::uint32_t>(reader.Pos()) - static_cast<std::uint32_t>(before);
        // The test runs after NextLine, so the line following the limit is scanned but neither
        // counted nor added.
        if (step == 0 || consumed >= bytes) break;
        consumed += step;
        fields += static_cast<std::uint64_t>(reader.Fields());
    }
    return fields;
}

template <class Reader>
std::uint64_t full_pull(Reader& reader) {
    // One byte beyond MAX_LINE_LENGTH is reserved for the text the library writes through the
    // slot; the same buffer serves the line and every field.
    char text[MAX_LINE_LENGTH + 1];
    char* buffer = text;
    std::uint64_t characters = 0;
    for (;;) {
        const int before = reader.Pos();
        characters += static_cast<std::uint64_t>(reader.GetLine(&buffer, MAX_LINE_LENGTH));
        // The end is detected by an unchanged position rather than a zero length, because an empty
        // line also returns 0.
        if (reader.Pos() == before) break;
        const int fields = reader.Fields();
        for (int i = 1; i <= fields; ++i) characters += static_cast<std::uint64_t>(reader.GetField(i, &buffer, MAX_LINE_LENGTH));
    }
    return characters;
}

// The library behind the same member names as the model.
struct Library {
    // Holds no state: every call goes to the library's single global reader, so only one Library
    // scan can be under way at once, and main reopens the file inside each timed run.
    int Pos() { return ::Pos(); }
    int NextLine() { return ::NextLine(); }
    int Fields() { return ::Fields(); }
    int GetLine(StringSlot slot, int maxlen) { return ::GetLine(slot, maxlen); }
    int GetField(int index, StringSlot slot, int maxlen) { return ::GetField(index, slot, maxlen); }
};

// Exits the process when the open fails; the delimiter is set on the reader that was just opened.
Library open_library(const std::string& path, const char* delimiter) {
    if (PrepareFile(path.c_str()) == HFILE_ERROR) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    SetDelim(delimiter);
    return {};
}

// The size comes from the file system before the read, and a short read ends the process, so the
// model never sees a truncated copy.
std::string slurp(const std::string& path) {
    std::string content(std::filesystem::file_size(path), '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (std::fread(content.data(), 1, content.size(), file) != content.size()) std::exit(1);
    std::fclose(file);
    return content;
}

// The reader objects' loops: each scans until the status is no longer a line.
bool scanned_line(LintrowReader* reader, int length) {
    // A zero length alone is ambiguous between an empty line and the end, so the reader's status
    // decides whether a line was read.
    return length != 0 || lintrow_status(reader) == LINTROW_STATUS_LINE;
}

// Only each view's length is summed, so this measures locating the fields without copying them,
// unlike full_pull.
std::uint64_t views_pull(LintrowReader* reader) {
    std::uint64_t characters = 0;
    for (;;) {
        const int length = lintrow_next_line(reader);
        if (!scanned_line(reader, length)) break;
        const int fields = lintrow_fields(reader);
        for (int i = 1; i <= fields; ++i) {
            int field_length;
            lintrow_field_view(reader, i, &field_length);
            characters += static_cast<std::uint64_t>(field_length);
        }
    }
    return characters;
}

// The reader-object version of next_line_loop with no byte limit: it ends at the first scan that
// is not a line.
std::uint64_t object_next_lines(LintrowReader* reader) {
    std::uint64_t fields = 0;
    for (;;) {
        const int length = lintrow_next_line(reader);
        if (!scanned_line(reader, length)) break;
        fields += static_cast<std::uint64_t>(lintrow_fields(reader));
    }
    return fields;
}

// Both readers one line each in turn until both have ended.
std::uint64_t interleaved(LintrowReader* first, LintrowReader* second) {
    std::uint64_t fields = 0;
    bool first_more = true;
    bool second_more = true;
    while (first_more || second_more) {
        if (first_more) {
            first_more = scanned_line(first, lintrow_next_line(first));
            if (first_more) fields += static_cast<std::uint64_t>(lintrow_fields(first));
        }
        if (second_more) {
            second_more = scanned_line(second, lintrow_next_line(second));
            if (second_more) fields += static_cast<std::uint64_t>(lintrow_fields(second));
        }
    }
    return fields;
}

void open_object(LintrowReader* reader, const std::string& path, const char* delimiter) {
    if (lintrow_open_path(reader, path.c_str()) == HFILE_ERROR) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    lintrow_set_delim(reader, delimiter);
}

// The same counting as count_line_feeds, over memory that has already been mapped, so no read
// calls are timed.
std::uint64_t count_line_feeds_in(const unsigned char* at, const unsigned char* end) {
    std::uint64_t lines = 0;
    while ((at = static_cast<const unsigned char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
        ++lines;
        ++at;
    }
    return lines;
}

void print_row(const char* what, double seconds, double bytes, double baseline) {
    // Prints GB/s as bytes / seconds / 1e9, so 268435456 bytes in 0.1 s shows 2.68, followed by
    // the time relative to the memchr count, where 1.00x means equal speed.
    std::printf("  %-34s %8.3f s %7.2f GB/s %7.2fx memchr\n", what, seconds, bytes / seconds / 1e9, seconds / baseline);
}

// Runs the loop once, untimed, so an external tool can measure it; the consumed position shows how
// far the scan reached.
int pull_only(const char* path, const char* delimiter) {
    Library library = open_library(path, delimiter);
    std::printf("%llu characters\n", static_cast<unsigned long long>(full_pull(library)));
    std::printf("consumed %d bytes\n", Pos());
    CloseFile();
    return 0;
}

// Exits with 2 for an unknown path name and 1 when the CPU lacks that path; the path is selected
// before the file is opened, so the whole scan runs on it.
int nextline_only(const char* path, std::uint64_t bytes, const char* scan_path) {
    const std::optional<lintrow::ScanPath> named = lintrow::scan_path_named(scan_path);
    if (!named) {
        std::fprintf(stderr, "no scan path is named \"%s\"\n", scan_path);
        return 2;
    }
    if (!lintrow::use_scan_path(*named)) {
        std::fprintf(stderr, "this CPU cannot scan with %s\n", scan_path);
        return 1;
    }
    std::printf("scan path: %s\n", lintrow::scan_path_name(lintrow::scan_path()));
    Library library = open_library(path, ",");
    std::printf("%llu fields\n", static_cast<unsigned long long>(next_line_loop(library, bytes)));
    std::printf("consumed %d bytes\n", Pos());
    CloseFile();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = "build/bench-data";
    std::size_t scale = 1;
    bool headline_file_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --nextline-only and --pull-only return at once, so any option after them is ignored; an
        // option missing its value is skipped, as is any argument that is not recognized.
        if (arg == "--nextline-only" && i + 2 < argc) {
            return nextline_only(argv[i + 1], std::strtoull(argv[i + 2], nullptr, 10), i + 3 < argc ? argv[i + 3] : "best");
        }
        if (arg == "--pull-only" && i + 2 < argc) return pull_only(argv[i + 1], argv[i + 2]);
        if (arg == "--dir" && i + 1 < argc) directory = argv[++i];
        // A scale of 0 or one that does not parse is raised to 1, which avoids dividing the sizes
        // by zero.
        if (arg == "--scale" && i + 1 < argc) scale = std::max<std::size_t>(1, std::strtoull(argv[++i], nullptr, 10));
        if (arg == "--headline-file") headline_file_only = true;
    }
    std::filesystem::create_directories(directory);
    if (headline_file_only) {
        // Prints only the path, so a script can capture it and pass it to --nextline-only or
        // --pull-only.
        std::printf("%s\n", make_file(directory, kShapes[0], kShapes[0].megabytes * 1024 * 1024 / scale).c_str());
        return 0;
    }
    // The best path is restored here and at the end of the library timings, so the reader objects
    // below also run on it.
    lintrow::use_scan_path(lintrow::ScanPath::Best);
    std::printf("scan path chosen: %s\n", lintrow::scan_path_name(lintrow::scan_path()));
    const int runs = 5;
    for (const Shape& shape : kShapes) {
        // With --scale 4 the headline file is 256 * 1048576 / 4 = 67108864 bytes.
        const std::size_t bytes = shape.megabytes * 1024 * 1024 / scale;
        const std::string path = make_file(directory, shape, bytes);
        const double size = static_cast<double>(bytes);
        std::printf("\n%s: %.0f MiB, delimiter '%s'\n", shape.name, size / 1048576, shape.delimiter);
        // This first read is not timed, so the timed runs read from the page cache.
        read_alone(path);  // warm the page cache
        const double read_time = median_time(runs, [&] { return read_alone(path); });
        const double memchr_time = median_time(runs, [&] { return count_line_feeds(path); });
        // `loop` over the library on a scan path, or over the model.
        const auto time_library = [&](lintrow::ScanPath scan_path, auto loop) {
            lintrow::use_scan_path(scan_path);
            return median_time(runs, [&] {
                Library library = open_library(path, shape.delimiter);
                const std::uint64_t result = loop(library);
                CloseFile();
                return result;
            });
        };
        // The model reads an in-memory copy named "input", filled outside the timing; its loops
        // run only once because it is slow.
        lintrow::model::ScriptedFiles files;
        files.files["input"] = slurp(path);
        const auto time_model = [&](auto loop) {
            return median_time(1, [&] {
                lintrow::model::ReferenceReader model(files);
                model.PrepareFile("input");
                model.SetDelim(shape.delimiter);
                return loop(model);
            });
        };
        // Generic lambdas, so the same loop compiles for both the Library wrapper and the
        // reference model.
        const auto next_lines = [](auto& reader) { return next_line_loop(reader, UINT64_MAX); };
        const auto pull = [](auto& reader) { return full_pull(reader); };
        // use_scan_path sets a global path; the best path is set last, so the full pull and
        // everything after it run on it.
        const double scalar_next_time = time_library(lintrow::ScanPath::Scalar, next_lines);
        const double next_time = time_library(lintrow::ScanPath::Best, next_lines);
        const double pull_time = time_library(lintrow::ScanPath::Best, pull);
        const double model_next_time = time_model(next_lines);
        const double model_pull_time = time_model(pull);
        print_row("read alone, 32 KiB blocks", read_time, size, memchr_time);
        print_row("memchr line-feed count", memchr_time, size, memchr_time);
        print_row("NextLine loop", next_time, size, memchr_time);
        print_row("NextLine loop, scalar kernel", scalar_next_time, size, memchr_time);
        print_row("NextLine loop, reference model", model_next_time, size, memchr_time);
        print_row("full pull", pull_time, size, memchr_time);
        print_row("full pull, reference model", model_pull_time, size, memchr_time);
        std::printf("  ratios: NextLine %.2fx memchr, %.1fx faster than the model, %.1fx than scalar; "
                    "full pull %.1fx faster than the model\n",
                    next_time / memchr_time, model_next_time / next_time, scalar_next_time / next_time,
                    model_pull_time / pull_time);

        // The reader objects.
        LintrowReader* const first = lintrow_create_reader();
        // The two readers are created once per shape and reused; each timed run opens the file on
        // them again before scanning.
        LintrowReader* const second = lintrow_create_reader();
        const double views_time = median_time(runs, [&] {
            open_object(first, path, shape.delimiter);
            return views_pull(first);
        });
        const int fd = ::open(path.c_str(), O_RDONLY);
        // Closing the descriptor right after mmap leaves the mapping valid until munmap.
        void* const mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED) {
            std::fprintf(stderr, "cannot map %s\n", path.c_str());
            return 1;
        }
        const auto* const memory = static_cast<const unsigned char*>(mapped);
        // This untimed pass touches every page, so the timed runs do not pay for page faults.
        count_line_feeds_in(memory, memory + bytes);  // map every page in
        const double mapped_memchr_time = median_time(runs, [&] { return count_line_feeds_in(memory, memory + bytes); });
        const double memory_next_time = median_time(runs, [&] {
            // The reader is pointed at the mapping each run and its delimiter set again, so each
            // run scans the whole mapping from the start.
            lintrow_open_memory(first, memory, bytes);
            lintrow_set_delim(first, shape.delimiter);
            return object_next_lines(first);
        });
        const double file_next_time = median_time(runs, [&] {
            open_object(first, path, shape.delimiter);
            return object_next_lines(first);
        });
        // Reads the same file twice with one reader so that the amount of work equals the
        // interleaved run's two readers.
        const double one_after_other_time = median_time(runs, [&] {
            open_object(first, path, shape.delimiter);
            std::uint64_t fields = object_next_lines(first);
            open_object(first, path, shape.delimiter);
            return fields + object_next_lines(first);
        });
        const double interleaved_time = median_time(runs, [&] {
            open_object(first, path, shape.delimiter);
            open_object(second, path, shape.delimiter);
            return interleaved(first, second);
        });
        ::munmap(mapped, bytes);
        lintrow_destroy_reader(first);
        lintrow_destroy_reader(second);
        print_row("every field through the views", views_time, size, memchr_time);
        print_row("NextLine loop, reader object (file)", file_next_time, size, memchr_time);
        print_row("memchr count over the mapping", mapped_memchr_time, size, memchr_time);
        print_row("NextLine loop, memory source", memory_next_time, size, memchr_time);
        // Both rows process the file twice, so their throughput is computed over 2 * size.
        print_row("one reader, the file twice", one_after_other_time, 2 * size, memchr_time);
        print_row("two readers interleaved", interleaved_time, 2 * size, memchr_time);
        // The memory-source loop is compared with memchr over the same mapping, not with the
        // read-based memchr count, so both sides exclude read calls.
        std::printf("  ratios: views %.2fx memchr; memory source %.2fx memchr over the mapping, %.2fx the file loop; "
                    "two readers interleaved %.2fx one reader after the other\n",
                    views_time / memchr_time, memory_next_time / mapped_memchr_time, memory_next_time / file_next_time,
                    interleaved_time / one_after_other_time);
    }
    return 0;
}
