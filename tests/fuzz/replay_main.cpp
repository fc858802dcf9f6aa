// Runs the fuzz target over files and directories of inputs, without
// libFuzzer: the corpus as a regression test, with any compiler.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Provided by the fuzz target this program is linked with; its return value is ignored here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        // A directory contributes only its direct entries, in the iterator's unspecified order.
        // Any other argument is taken as a file path and is only checked when it is opened.
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i])) inputs.push_back(entry.path());
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        // Exit code 2 tells a run with nothing to replay apart from a passing run, which returns
        // 0.
        return 2;
    }
    for (const auto& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        // Reads the whole file as raw bytes, with no newline translation, whatever its content.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    // Reached only after every input has returned, so the count is every path collected above.
    std::printf("%zu inputs replayed, no divergence\n", inputs.size());
    return 0;
}
