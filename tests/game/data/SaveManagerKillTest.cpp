// The local save file under a crash: a child process keeps saving progress records
// and is killed with SIGKILL at random moments, many times over. After every kill the
// file must read back as the last record the child finished saving, or the one it
// was saving, whole; never a cut, empty or mixed file. The counts of kills that
// landed during a save, and of those that left the new record, are reported.
//
// SUNBUN_SAVE_KILLS sets the number of kills (default 200).

#include "game/data/SaveManager.h"

#include "tests/support/KillAtRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

namespace game {
namespace {

namespace fs = std::filesystem;

// Version v of the progress: every list carries values of v, so records of two
// versions differ throughout the file.
PlayerData version(std::int64_t v) {
    PlayerData p(0);
    const auto n = static_cast<std::int32_t>(v);
    for (size_t i = 0; i < p.UserCharacter->size(); ++i) (*p.UserCharacter)[i].TotalScanned = n + static_cast<int>(i);
    for (size_t i = 0; i < p.UserTools->size(); ++i) (*p.UserTools)[i].AddedItem = (n * 7 + static_cast<int>(i)) % 1000;
    for (size_t i = 0; i < p.Collections->Character.size(); ++i) p.Collections->Character[i] = (n + static_cast<int>(i)) % 2;
    return p;
}

std::int64_t versionOf(const PlayerData& p) { return (*p.UserCharacter)[0].TotalScanned; }

TEST(SaveManagerKillTest, AKilledSaveLeavesTheOldOrTheNewRecordWhole) {
    std::string tmpl = (fs::temp_directory_path() / "sunbun-save-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    SaveManager saves(dir.string());

    // How long one save takes here, to spread the kills over a few saves.
    const auto begin = std::chrono::steady_clock::now();
    for (int v = 1; v <= 5; ++v) ASSERT_TRUE(saves.SaveData(version(v)).result().ok());
    const auto perSave =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin) / 5;
    fs::remove(saves.filePath());

    std::mt19937 random(20261225);
    std::uniform_int_distribution<std::int64_t> delay(0, std::max<std::int64_t>(perSave.count() * 3, 2000));
    const auto write = [&](std::int64_t v) { return saves.SaveData(version(v)).result().ok(); };

    const int kills = sb::test::killCount("SUNBUN_SAVE_KILLS", 200);
    std::int64_t held = 0;  // the version the file holds (0: no file yet)
    int duringSave = 0, newRecordKept = 0, beforeTheFirst = 0;
    for (int k = 0; k < kills; ++k) {
        // Every other kill first lets one save finish, so the record moves on.
        const sb::test::KilledWriter child =
            sb::test::writeUntilKilled(held, write, std::chrono::microseconds(delay(random)), k % 2);
        ASSERT_TRUE(child.killed) << "the saving child stopped by itself at kill " << k;
        if (child.started > child.finished) ++duringSave;

        if (!fs::exists(saves.filePath())) {
            // Only before the first save ever finished; LoadData would make a default one.
            ASSERT_EQ(child.finished, 0) << "kill " << k << ": the save file is gone";
            ++beforeTheFirst;
            continue;
        }
        auto loaded = saves.LoadData().result();
        ASSERT_TRUE(loaded.ok()) << "kill " << k << ": " << loaded.error().message;
        ASSERT_TRUE(loaded->has_value()) << "kill " << k;
        const std::int64_t number = versionOf(**loaded);
        ASSERT_TRUE(number == child.finished || number == child.started)
            << "kill " << k << ": the file holds version " << number << ", the child had finished "
            << child.finished << " and started " << child.started;
        ASSERT_EQ(SaveManager::serialize(PlayerData::shareListsOf(**loaded)),
                  SaveManager::serialize(PlayerData::shareListsOf(version(number))))
            << "kill " << k << ": version " << number << " is not whole";
        if (number > child.finished) ++newRecordKept;
        held = number;
    }

    std::cout << "save kills: " << kills << ", during a save: " << duringSave
              << ", in-flight record already in place: " << newRecordKept
              << ", before the first save: " << beforeTheFirst << ", last version: " << held
              << ", one save: " << perSave.count() << " us\n";
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("killsDuringSave", duringSave);
    EXPECT_GT(duringSave, kills / 10) << "too few kills landed during a save to say anything";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace game
