// The stored settings file as the game finds it at start: anything a crash, a full
// disk or a hand edit can leave there. A file that loads must save (with one more
// key) to a file that loads with the same values; a damaged one is set aside with a
// message and the settings start empty.

#include "tests/fuzz/FuzzCheck.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
    static const sb::fuzz::ScratchFolder scratch("settings");
    return scratch.path();
}

void sameValues(const sb::StoredSettings& a, const sb::StoredSettings& b, const std::string& key) {
    sb::fuzz::check(a.hasKey(key) == b.hasKey(key), "a key survives a save", key);
    sb::fuzz::check(a.getInt(key, -7) == b.getInt(key, -7), "an int survives a save", key);
    const float fa = a.getFloat(key, -7), fb = b.getFloat(key, -7);
    sb::fuzz::check(fa == fb || (fa != fa && fb != fb), "a float survives a save", key);
    sb::fuzz::check(a.getString(key, "?") == b.getString(key, "?"), "a string survives a save", key);
}

}  // namespace

SB_FUZZ_TARGET {
    static sb::LogCapture quiet;  // damaged files are logged: keep the fuzzer's output readable
    quiet.clear();
    const fs::path file = folder() / "settings.json";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) fs::remove_all(entry.path(), ec);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    sb::StoredSettings first(file);
    if (first.loadError()) {
        sb::fuzz::check(!first.loadError()->message.empty(), "a damaged file has a message");
        sb::fuzz::check(!fs::exists(file), "a damaged file is set aside");
        sb::fuzz::check(!first.hasKey(""), "damaged settings start empty");
        return 0;
    }
    first.setString("fuzz.added", "added");
    sb::fuzz::check(first.lastSaveResult().ok(), "loaded settings save");
    sb::StoredSettings second(file);
    sb::fuzz::check(!second.loadError(), "a saved file loads",
                    second.loadError() ? std::string_view(second.loadError()->message) : std::string_view());

    const auto keys = nlohmann::ordered_json::parse(sb::fuzz::text(data, size), nullptr, false);
    if (keys.is_object())
        for (const auto& item : keys.items()) sameValues(first, second, item.key());
    sameValues(first, second, "fuzz.added");
    return 0;
}
