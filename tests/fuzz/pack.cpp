// Content packs (tar archives) as they arrive from the content server. Damage is a
// message, never a crash or an allocation larger than the archive; the files of a
// pack that reads must write a pack that reads to the same files.

#include "tests/fuzz/FuzzCheck.h"

#include "engine/content/Pack.h"

SB_FUZZ_TARGET {
    const std::string_view bytes = sb::fuzz::text(data, size);
    auto files = sb::readPack(bytes, "fuzzed.pack");
    if (!files) {
        sb::fuzz::check(!files.error().message.empty(), "a refused pack has a message");
        return 0;
    }
    sb::fuzz::check(files->size() <= sb::kMaxPackEntries, "the entry count is bounded");
    size_t total = 0;
    std::vector<sb::PackEntry> entries;
    for (const auto& [path, content] : *files) {
        total += content.size();
        entries.push_back({path, content});
    }
    sb::fuzz::check(total <= size, "no entry holds more than the archive");
    auto written = sb::writePack(std::move(entries));
    if (!written) return 0;  // a path the writer refuses (it is stricter than the reader)
    auto again = sb::readPack(*written, "rewritten.pack");
    sb::fuzz::check(again.ok(), "a pack's own archive reads back", again ? std::string_view() : again.error().message);
    sb::fuzz::check(*again == *files, "a pack's own archive holds the same files");
    return 0;
}
