#pragma once
// What every fuzz target shares: a check that stops the run with a message (a
// property the input broke), and the input as text. A target is one
// LLVMFuzzerTestOneInput; libFuzzer drives it in build-fuzz (scripts/fuzz.sh), and
// the replay test (FuzzReplay.cpp) feeds it the kept corpus in every other build.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace sb::fuzz {

// Stops the run: a fuzzer counts an abort as a finding and keeps the input.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::string message = "fuzz check failed: ";
    message.append(what).append("\n").append(detail).append("\n");
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own for the files a target's reader needs, in memory
// where there is such a file system (the readers sync what they write: on a disk,
// every input would wait for it). Hold it in a static: it goes at exit.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        std::error_code ec;
        const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                         : std::filesystem::temp_directory_path();
        m_path = base / ("sb-fuzz-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace sb::fuzz

#define SB_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
