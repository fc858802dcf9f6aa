// Readers on several threads at once, started together before any scan has
// chosen the scan path: each thread reads the samples through readers of
// its own (a path, memory, a callback, live and regular, and one thread the
// module's reader through the ten), and every transcript must equal the
// reference model's. Built with ThreadSanitizer, which reports any data
// race; the transcripts catch a reader that another thread disturbed.
//   lintrow_thread_test SAMPLE_DIRECTORY
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Lintrow.h"
#include "model/reference_reader.h"
#include "model/scripted_files.h"
#include "reader/scanner.h"

namespace {

// Thread 0 uses the ten; threads 1 to 5 each give sample i the source kind (t + i) % 4. For
// example, thread 1 uses kinds 1, 2 and 3, and thread 2 uses kinds 2, 3 and 0, so every kind is
// read.
constexpr int kThreads = 6;
const char* const kSamples[] = {"orders.csv", "orders_long_lines.csv", "orders_utf8.csv"};

// One line per scan: its length, its field count and its fields.
void append_scan(std::string& transcript, int length, int fields) {
    // A line of 12 bytes with 3 fields starts "12 3:", followed by each field and a '|', and the
    // caller ends it with '\n'.
    transcript += std::to_string(length) + " " + std::to_string(fields) + ":";
}

std::string model_transcript(const std::string& content) {
    lintrow::model::ScriptedFiles files;
    files.files["sample"] = content;
    lintrow::model::ReferenceReader model(files);
    model.PrepareFile("sample");
    model.SetDelim(",");
    std::string transcript;
    char text[MAX_LINE_LENGTH + 1];
    char* slot = text;
    for (;;) {
        const int before = model.Pos();
        const int length = model.NextLine();
        // An empty line also returns 0, but it moves Pos; only a zero length with Pos unchanged
        // ends the loop.
        if (length == 0 && model.Pos() == before) break;
        append_scan(transcript, length, model.Fields());
        for (int index = 1; index <= model.Fields(); ++index) {
            // text has one byte more than the maxlen passed, and the returned length says how many
            // of its bytes are the field.
            const int field_length = model.GetField(index, &slot, MAX_LINE_LENGTH);
            transcript.append(text, static_cast<std::size_t>(field_length)) += '|';
        }
        transcript += '\n';
    }
    return transcript;
}

// A host's callback source over a string, handing out odd-sized pieces.
struct Pieces {
    const std::string* content;
    std::size_t offset;
};
int LINTROW_CALL read_pieces(void* context, unsigned char* into, int size) {
    auto& pieces = *static_cast<Pieces*>(context);
    const std::size_t left = pieces.content->size() - pieces.offset;
    // The 777-byte cap makes the pieces odd-sized, so lines cross piece boundaries. At the end
    // left is 0, and 0 is returned.
    std::size_t count = left < 777 ? left : 777;
    if (count > static_cast<std::size_t>(size)) count = static_cast<std::size_t>(size);
    std::memcpy(into, pieces.content->data() + pieces.offset, count);
    pieces.offset += count;
    return static_cast<int>(count);
}

std::string object_transcript(LintrowReader* reader) {
    std::string transcript;
    for (;;) {
        const int length = lintrow_next_line(reader);
        // The status decides the end rather than the length, since an empty line also has length
        // 0.
        if (lintrow_status(reader) != LINTROW_STATUS_LINE) break;
        append_scan(transcript, length, lintrow_fields(reader));
        for (int index = 1; index <= lintrow_fields(reader); ++index) {
            int field_length = 0;
            // The field is read in place, with its length returned through field_length.
            const char* const field = lintrow_field_view(reader, index, &field_length);
            transcript.append(field, static_cast<std::size_t>(field_length)) += '|';
        }
        transcript += '\n';
    }
    return transcript;
}

std::string module_transcript(const std::string& path) {
    std::string transcript;
    char text[MAX_LINE_LENGTH + 1];
    char* slot = text;
    // Every non-empty model transcript contains ':', so a failed open shows up as a mismatch.
    if (PrepareFile(path.c_str()) == HFILE_ERROR) return "cannot open";
    SetDelim(",");
    for (;;) {
        const int before = Pos();
        const int length = NextLine();
        if (length == 0 && Pos() == before) break;
        append_scan(transcript, length, Fields());
        for (int index = 1; index <= Fields(); ++index) {
            const int field_length = GetField(index, &slot, MAX_LINE_LENGTH);
            transcript.append(text, static_cast<std::size_t>(field_length)) += '|';
        }
        transcript += '\n';
    }
    // Closing lets the same shared reader be prepared again for the next sample.
    CloseFile();
    return transcript;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lintrow_thread_test SAMPLE_DIRECTORY\n");
        return 2;
    }
    // No scan may have chosen the scan path yet, so the threads' first scans race to choose it,
    // and ThreadSanitizer watches that race.
    if (lintrow::active_scan.chosen.load() != nullptr) {
        std::fprintf(stderr, "FAIL: the scan path was chosen before the threads started\n");
        return 1;
    }
    std::vector<std::string> paths, contents, expected;
    for (const char* sample : kSamples) {
        paths.push_back(std::string(argv[1]) + "/" + sample);
        std::ifstream file(paths.back(), std::ios::binary);
        // The whole file is read in binary, so the model sees the same bytes, carriage returns
        // included, as each reader does.
        contents.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        expected.push_back(model_transcript(contents.back()));
    }

    // A countdown barrier: each thread decrements it and spins until all kThreads have arrived.
    std::atomic<int> waiting{kThreads};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every thread reaches its first scan at about the same moment.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (std::size_t i = 0; i < paths.size(); ++i) {
                std::string got;
                const int kind = (t + static_cast<int>(i)) % 4;
                // The ten take no reader and act on one shared state, so no other thread calls
                // them.
                if (t == 0) {
                    got = module_transcript(paths[i]);  // the ten: one thread only
                } else {
                    LintrowReader* const reader = lintrow_create_reader();
                    // The reader uses pieces only for the callback kinds; it lives until the
                    // reader is destroyed below.
                    Pieces pieces{&contents[i], 0};
                    if (kind == 0) lintrow_open_path(reader, paths[i].c_str());
                    if (kind == 1) lintrow_open_memory(reader, contents[i].data(), contents[i].size());
                    if (kind >= 2) {
                        lintrow_open_callback(reader, read_pieces, nullptr, &pieces,
                                              kind == 2 ? LINTROW_LIVE : LINTROW_REGULAR);
                    }
                    lintrow_set_delim(reader, ",");
                    got = object_transcript(reader);
                    lintrow_destroy_reader(reader);
                }
                if (got != expected[i]) {
                    std::fprintf(stderr, "FAIL: thread %d, %s (source kind %d) differs from the model\n", t,
                                 kSamples[i], kind);
                    failures.fetch_add(1);
                }
            }
        });
    }
    // Every thread is joined before failures is read, so each thread's count is included.
    for (std::thread& thread : threads) thread.join();
    if (failures.load() != 0) return 1;
    // The scan path printed is the one the racing first scans chose.
    std::printf("%d threads read %zu samples each, first scans at once on path %s: every transcript is the model's\n",
                kThreads, paths.size(), lintrow::scan_path_name(lintrow::scan_path()));
    return 0;
}
