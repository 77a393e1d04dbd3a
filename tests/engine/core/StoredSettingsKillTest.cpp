// The stored settings under a crash: a child process keeps changing a large setting
// and is killed with SIGKILL at random moments, many times over. After every kill the
// settings file must read back cleanly (nothing set aside as damaged) with the value
// of the last change the child finished, or of the one it was making, complete; the
// setting it never touched keeps its value. The counts of kills that landed during a
// write, and of those that left the new value, are reported.
//
// SUNBUN_SETTINGS_KILLS sets the number of kills (default 200).

#include "engine/core/StoredSettings.h"

#include "tests/support/KillAtRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>

namespace sb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "Progress";
constexpr const char* kOther = "SFXVolume";

// Version v of the setting: its number, then 64 KiB that differ from one version to
// the next, so a file holding parts of two versions, or a cut one, matches none.
std::string versionText(std::int64_t v) {
    std::string text = "v" + std::to_string(v) + ":";
    text.append(64 * 1024, static_cast<char>('a' + v % 26));
    return text + ":end" + std::to_string(v);
}

TEST(StoredSettingsKillTest, AKilledWriterLeavesTheOldOrTheNewValueWhole) {
    std::string tmpl = (fs::temp_directory_path() / "sb-settings-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const fs::path file = dir / "settings.json";

    // How long one change takes here, to spread the kills over several changes.
    std::chrono::microseconds perWrite{};
    {
        StoredSettings settings(file);
        settings.setFloat(kOther, 0.25f);
        const auto begin = std::chrono::steady_clock::now();
        for (int v = 1; v <= 5; ++v) settings.setString(kKey, versionText(-v));
        perWrite = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin) / 5;
        settings.deleteKey(kKey);
        ASSERT_TRUE(settings.lastSaveResult().ok());
    }

    std::mt19937 random(20261225);
    std::uniform_int_distribution<std::int64_t> delay(0, std::max<std::int64_t>(perWrite.count() * 3, 2000));
    // Made in each child, never here: every child opens the file as a restarted
    // program would (dropping the stale temporary file of the last kill).
    std::optional<StoredSettings> childSettings;
    const auto write = [&](std::int64_t v) {
        if (!childSettings) childSettings.emplace(file);
        childSettings->setString(kKey, versionText(v));
        return childSettings->lastSaveResult().ok();
    };

    const int kills = test::killCount("SUNBUN_SETTINGS_KILLS", 200);
    std::int64_t held = 0;  // the version the file holds (0: the key is absent)
    int duringWrite = 0, newValueKept = 0, neverStarted = 0;
    for (int k = 0; k < kills; ++k) {
        // Every other kill first lets one change finish, so the value moves on.
        const test::KilledWriter child =
            test::writeUntilKilled(held, write, std::chrono::microseconds(delay(random)), k % 2);
        ASSERT_TRUE(child.killed) << "the writer stopped by itself at kill " << k;

        StoredSettings settings(file);
        ASSERT_FALSE(settings.loadError()) << "kill " << k << ": " << settings.loadError()->message;
        EXPECT_FLOAT_EQ(settings.getFloat(kOther, -1), 0.25f) << "kill " << k;
        const std::string text = settings.getString(kKey, "(absent)");
        if (child.finished == 0 && text == "(absent)") {
            ++neverStarted;
            continue;
        }
        const std::int64_t number = std::atoll(text.c_str() + 1);
        ASSERT_TRUE(number == child.finished || number == child.started)
            << "kill " << k << ": the file holds version " << number << ", the child had finished "
            << child.finished << " and started " << child.started;
        ASSERT_EQ(text, versionText(number)) << "kill " << k << ": version " << number << " is not whole";
        if (child.started > child.finished) ++duringWrite;
        if (number > child.finished) ++newValueKept;
        held = number;
    }
    EXPECT_FALSE(fs::exists(dir / "settings.json.damaged"));

    std::cout << "settings kills: " << kills << ", during a write: " << duringWrite
              << ", in-flight value already in place: " << newValueKept << ", before the first write: " << neverStarted
              << ", last version: " << held << ", one write: " << perWrite.count() << " us\n";
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("killsDuringWrite", duringWrite);
    EXPECT_GT(duringWrite, kills / 10) << "too few kills landed during a write to say anything";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sb
