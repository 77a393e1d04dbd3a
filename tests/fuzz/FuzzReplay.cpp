// Replays kept fuzz inputs through the fuzz targets without libFuzzer, so every
// build (g++, sanitizers) runs the seeds and every finding ever kept:
//     sb_fuzz_replay TARGET PATH...   each PATH a file or a folder (read recursively)
// A target that breaks one of its checks aborts, which fails the test with the
// input's name printed just before.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#define SB_FUZZ_ENTRY(name) extern "C" int sbFuzz_##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef SB_FUZZ_ENTRY

namespace {

namespace fs = std::filesystem;

using Entry = int (*)(const uint8_t*, size_t);
struct Target {
    const char* name;
    Entry entry;
};

#define SB_FUZZ_ENTRY(name) {#name, sbFuzz_##name},
const Target kTargets[] = {
#include "FuzzTargets.inc"
};
#undef SB_FUZZ_ENTRY

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET PATH...\n", argv[0]);
        return 2;
    }
    const Target* target = nullptr;
    for (const Target& t : kTargets)
        if (std::string_view(argv[1]) == t.name) target = &t;
    if (!target) {
        std::fprintf(stderr, "no fuzz target named '%s'\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path path = argv[i];
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "'%s' is neither a file nor a folder\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs for '%s': an empty corpus replays nothing\n", target->name);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        const std::string bytes = readFile(input);
        std::fprintf(stderr, "%s: %s\n", target->name, input.filename().c_str());
        target->entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: replayed %zu inputs\n", target->name, inputs.size());
    return 0;
}
