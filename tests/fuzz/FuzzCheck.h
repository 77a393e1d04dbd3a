#pragma once
// What every fuzz target shares: a check that stops the run with a message (a
// property the input broke), and the input as text. A target is one
// LLVMFuzzerTestOneInput; libFuzzer drives it in build-fuzz (scripts/fuzz.sh), and
// the replay test (FuzzReplay.cpp) feeds it the kept corpus in every other build.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sb::fuzz {

// Stops the run: a fuzzer counts an abort as a finding and keeps the input.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", int(what.size()), what.data(), int(detail.size()),
                 detail.data());
    std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sb::fuzz

#define SB_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
