// The local save file: written and read back, created when missing, replaced
// atomically, and refused cleanly when damaged.

#include "game/data/SaveManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "game/data/Nrbf.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Checks saving and loading of the progress record, both through the disk and on plain byte
// strings. The SaveFileTest cases each get a temporary folder of their own, where SaveManager
// keeps dat.ys, and drive SaveData and LoadData; the SaveFileBytes cases call serialize and
// deserialize directly and touch no file. Records are compared as the JSON text of what a save
// carries, so lifetime records, which a normal save leaves out, cannot make two equal records look
// different. The damage cases start from valid bytes and change them, expecting an error or an
// empty result instead of a partial record.
class SaveFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the six X's inside the string itself, so the pattern must be a writable
    // local, and it holds the real folder name only after the call.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sunbun-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Sets collection entries first, then runs the two updates, then sets single fields by hand.
    // The hand-set values must come last, so that nothing the updates write can replace them.
    static PlayerData sampleProgress() {
        PlayerData data(0);
        data.Collections->Character[3] = 1;
        data.Collections->Character[119] = 1;
        data.Collections->Tools[0] = 1;
        data.Collections->Tools[51] = 1;
        data.Collections->Powerup[27] = 1;
        PlayerData::UpdateLevel(data);
        PlayerData::UpdateTools(data);
        (*data.UserCharacter)[5].TotalScanned = 4;
        (*data.UserCharacter)[2].Type = -7;
        (*data.UserCharacter)[1].HealthPoint = 137.25f;
        (*data.UserPowerups)[9] = {1, true};
        (*data.AreaUnlock)[1] = 1;
        data.AchivementUser->totalSunPre = 12;  // not written: the file carries no lifetime records
        return data;
    }

    // Copies the raw bytes unchanged; a file that cannot be opened gives an empty string.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // next line of a test already sees the whole file.
    static void writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The text of a record as saved: its lists, and an AchivementUser only if it has one.
    static std::string savedText(const PlayerData& d) { return toJson(PlayerData::shareListsOf(d)); }

    fs::path m_dir;
};

TEST_F(SaveFileTest, WrittenRecordReadsBackWithoutAchievements) {
    SaveManager saves(m_dir.string());
    EXPECT_EQ(saves.filePath(), m_dir.string() + "/dat.ys");
    const PlayerData original = sampleProgress();

    // Captures the log from here on, so the empty checks below cover both the save and the load.
    sb::LogCapture log;
    auto saved = saves.SaveData(original);
    // The task must be finished when SaveData returns; these tests read the result without waiting
    // or running frames.
    ASSERT_TRUE(saved.done());
    ASSERT_TRUE(saved.result().ok()) << saved.result().error().message;
    EXPECT_TRUE(log.texts().empty());
    EXPECT_TRUE(fs::exists(m_dir / "dat.ys"));
    // The record is first written under the .tmp name; after a good save that name must be gone.
    EXPECT_FALSE(fs::exists(m_dir / "dat.ys.tmp"));

    auto loaded = saves.LoadData();
    ASSERT_TRUE(loaded.done());
    ASSERT_TRUE(loaded.result().ok()) << loaded.result().error().message;
    const auto& record = loaded.result().value();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->AchivementUser, nullptr);
    EXPECT_EQ(savedText(*record), savedText(original));
    // 137.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ((*record->UserCharacter)[1].HealthPoint, 137.25f);
    EXPECT_EQ((*record->UserCharacter)[2].Type, -7);
    EXPECT_TRUE((*record->UserPowerups)[9].Unlocked);
    EXPECT_EQ(record->Collections->Character.size(), 120u);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(SaveFileTest, FileCarriesTheRecordAndMemberNames) {
    // Goes through shareListsOf as a real save does, which is why AchivementUser is expected as a
    // null member at the end.
    const std::string bytes = SaveManager::serialize(PlayerData::shareListsOf(sampleProgress()));
    for (const char* name : {"PlayerData", "UserCharacter", "UserPowerups", "UserTools", "Collections", "AreaUnlock",
                             "AchivementUser", "PlayerData+KarakterUnlock", "Level", "TotalScanned", "HealthPoint",
                             "PlayerData+ToolsUnlock", "AddedItem", "PlayerData+CollectionsData", "Character", "Tools"})
        EXPECT_NE(bytes.find(name), std::string::npos) << name;
    // The search above proves only that the names occur somewhere in the bytes; parsing them shows
    // that the members belong to the root object and stand in this order.
    auto graph = nrbf::read(bytes);
    ASSERT_TRUE(graph.ok());
    const nrbf::Object* root = graph->root();
    EXPECT_EQ(root->typeName, "PlayerData");
    EXPECT_EQ(root->memberNames, (std::vector<std::string>{"UserCharacter", "UserPowerups", "UserTools", "Collections",
                                                           "AreaUnlock", "AchivementUser"}));
    EXPECT_TRUE(std::holds_alternative<nrbf::Null>(*root->member("AchivementUser")));
}

TEST_F(SaveFileTest, MissingFileIsCreatedFromTheDefaultProgress) {
    SaveManager saves(m_dir.string());
    sb::LogCapture log;
    auto first = saves.LoadData();
    ASSERT_TRUE(first.result().ok()) << first.result().error().message;
    ASSERT_TRUE(first.result().value().has_value());
    const PlayerData& fresh = *first.result().value();
    // A missing file is logged as an error, yet the task itself succeeds and hands back the new
    // record.
    EXPECT_EQ(log.count("Save File not Found. Create new Default Data"), 1u);
    EXPECT_EQ(log.entries().front().level, sb::LogLevel::Error);
    EXPECT_EQ(*fresh.AreaUnlock, (std::vector<std::int32_t>{1, 0, 0}));
    EXPECT_EQ((*fresh.UserCharacter)[0].Level, 1);
    ASSERT_NE(fresh.AchivementUser, nullptr);  // the made record is whole; only the file lacks them
    ASSERT_TRUE(fs::exists(m_dir / "dat.ys"));

    // The log is emptied so that a second "not Found" message could only come from the second
    // load, which must find the file the first one made.
    log.clear();
    auto second = saves.LoadData();
    ASSERT_TRUE(second.result().ok()) << second.result().error().message;
    ASSERT_TRUE(second.result().value().has_value());
    EXPECT_EQ(savedText(*second.result().value()), savedText(fresh));
    EXPECT_FALSE(log.contains("Save File not Found. Create new Default Data"));
}

// The fuller record is saved first and the default one second, so anything left over from the
// earlier file would show up in the comparison.
TEST_F(SaveFileTest, SavingReplacesTheEarlierFile) {
    SaveManager saves(m_dir.string());
    PlayerData a(0);
    PlayerData b = sampleProgress();
    ASSERT_TRUE(saves.SaveData(b).result().ok());
    ASSERT_TRUE(saves.SaveData(a).result().ok());
    auto loaded = saves.LoadData();
    ASSERT_TRUE(loaded.result().ok());
    EXPECT_EQ(savedText(*loaded.result().value()), savedText(a));
}

// The write path ends with the new bytes in place; a write that fails part-way (a
// disk filling up) fails the task and leaves the old save as it was.
TEST_F(SaveFileTest, AFailedWriteLeavesTheOldSave) {
    SaveManager saves(m_dir.string());
    const PlayerData earlier = sampleProgress();
    ASSERT_TRUE(saves.SaveData(earlier).result().ok());
    const std::string before = readFile(m_dir / "dat.ys");
    ASSERT_EQ(before, SaveManager::serialize(PlayerData::shareListsOf(earlier)));
    // A record has to be well above the 100-byte limit set below, or the limit would not cut a
    // write short.
    ASSERT_GT(before.size(), 200u);

    const PlayerData next(0);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit original = limit;
    limit.rlim_cur = 100;  // files of this process cannot grow past 100 bytes: EFBIG, not a signal
    // The default action of SIGXFSZ ends the process, so it is ignored before the limit is
    // lowered.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto failed = saves.SaveData(next);
    // The limit and the handler are restored before any assertion, because a failing ASSERT
    // returns at once and would leave the rest of the test program under the cap. Only the soft
    // limit was lowered, so raising it again needs no privilege.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, handler);

    ASSERT_FALSE(failed.result().ok());
    EXPECT_NE(failed.result().error().message.find("dat.ys.tmp: writing failed"), std::string::npos)
        << failed.result().error().message;
    // The error named the .tmp file, so the write failed before the replacement and dat.ys must
    // still match byte for byte.
    EXPECT_EQ(readFile(m_dir / "dat.ys"), before);
    EXPECT_FALSE(fs::exists(m_dir / "dat.ys.tmp"));
}

// A save file with lifetime records whose arrays have other lengths than the record's
// reads them back at the record's lengths, keeping what fits.
TEST(SaveFileBytes, LifetimeRecordArraysKeepTheirLength) {
    using A = PlayerData::Achivement;
    // Pointers to members let one loop run the same check on all four arrays.
    const std::pair<const char*, std::vector<std::int32_t> A::*> arrays[] = {
        {"collectedSunbun", &A::collectedSunbun},
        {"arenaPlayed", &A::arenaPlayed},
        {"gadgetUsed", &A::gadgetUsed},
        {"playerUsed", &A::playerUsed},
    };
    for (const auto& [name, member] : arrays) {
        const size_t length = (A{}.*member).size();
        // Tries an empty array, one entry too few and two too many. The default length must be at
        // least 1, or length - 1 would wrap around.
        for (size_t given : {size_t{0}, length - 1, length + 2}) {
            PlayerData data(0);
            std::vector<std::int32_t> values;
            // Values start at 11, so a kept entry can never be mistaken for a zero filled in by
            // the reader.
            for (size_t i = 0; i < given; ++i) values.push_back(static_cast<std::int32_t>(i + 11));
            (*data.AchivementUser).*member = values;
            // The record is serialized directly, not through shareListsOf, so that the lifetime
            // records are in the bytes.
            auto back = SaveManager::deserialize(SaveManager::serialize(data));
            ASSERT_TRUE(back.ok()) << name << " " << given << ": " << back.error().message;
            ASSERT_TRUE(back.value() && back.value()->AchivementUser) << name;
            // Builds the expected array by cutting or padding with zeros. With a length of 3, two
            // given values 11, 12 become 11, 12, 0, and five become 11, 12, 13.
            values.resize(length, 0);
            EXPECT_EQ((*back.value()->AchivementUser).*member, values) << name << " written with " << given;
        }
    }
}

TEST_F(SaveFileTest, UnwritableFolderFailsTheTask) {
    SaveManager saves((m_dir / "no-such-folder").string());
    auto saved = saves.SaveData(PlayerData(0));
    ASSERT_TRUE(saved.done());
    ASSERT_FALSE(saved.result().ok());
    EXPECT_NE(saved.result().error().message.find("no-such-folder"), std::string::npos);

    auto loaded = saves.LoadData();  // cannot create the default file either
    ASSERT_FALSE(loaded.result().ok());
}

// A well-formed file whose root is another class is not an error: the task succeeds with an empty
// optional, so callers must check both.
TEST_F(SaveFileTest, AnotherRootClassIsNone) {
    nrbf::Node other;
    other.typeName = "Settings";
    writeFile(m_dir / "dat.ys", nrbf::write(other, "Lib"));
    auto loaded = SaveManager(m_dir.string()).LoadData();
    ASSERT_TRUE(loaded.result().ok()) << loaded.result().error().message;
    EXPECT_FALSE(loaded.result().value().has_value());
}

TEST_F(SaveFileTest, DamagedFileFailsTheTaskNamingTheFile) {
    SaveManager saves(m_dir.string());
    ASSERT_TRUE(saves.SaveData(sampleProgress()).result().ok());
    std::string bytes = readFile(m_dir / "dat.ys");
    const size_t at = bytes.find("UserTools");
    ASSERT_NE(at, std::string::npos);
    // Overwriting one byte keeps every length in the file as it was, so the lookup of the member
    // is what fails, not the parsing around it.
    bytes[at] = 'X';  // the member is no longer there
    writeFile(m_dir / "dat.ys", bytes);

    auto loaded = saves.LoadData();
    ASSERT_FALSE(loaded.result().ok());
    EXPECT_NE(loaded.result().error().message.find("dat.ys"), std::string::npos);
    EXPECT_NE(loaded.result().error().message.find("UserTools"), std::string::npos) << loaded.result().error().message;
}

TEST(SaveFileBytes, EveryTruncationIsRefused) {
    const std::string bytes = SaveManager::serialize(PlayerData::shareListsOf(PlayerData(0)));
    // The full bytes must be accepted first; otherwise refusing every shorter piece would prove
    // nothing.
    ASSERT_TRUE(SaveManager::deserialize(bytes).ok());
    // Runs from the empty file up to one that lacks only its last byte.
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(SaveManager::deserialize(bytes.substr(0, n)).ok()) << n;
}

TEST(SaveFileBytes, BrokenListsAreRefused) {
    PlayerData data(0);
    const std::string bytes = SaveManager::serialize(PlayerData::shareListsOf(data));
    // The first list written is UserCharacter's: after its items reference come
    // _size 6 and _version 0. Claim one item more than its array holds.
    const std::string pattern("\x06\x00\x00\x00\x00\x00\x00\x00", 8);
    const size_t at = bytes.find(pattern);
    ASSERT_NE(at, std::string::npos);
    std::string broken = bytes;
    // The size is stored with its low byte first, so changing the first matched byte alone turns 6
    // into 7.
    broken[at] = 7;
    auto r = SaveManager::deserialize(broken);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("UserCharacter"), std::string::npos) << r.error().message;
}

// Random damage never crashes or over-reads (the sanitizer build checks the latter);
// whatever the reader accepts is a whole record.
TEST(SaveFileBytes, FuzzedFilesAreRefusedOrWhole) {
    const std::string bytes = SaveManager::serialize(PlayerData::shareListsOf(PlayerData(0)));
    // The fixed seed lets a failing round be reproduced; the round number is printed with the
    // failure.
    std::mt19937 rng(20261222);
    size_t refused = 0;
    const int rounds = 3000;
    for (int round = 0; round < rounds; ++round) {
        std::string damaged = bytes;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The modulo needs a non-empty string, which the refill at the end of each edit
            // guarantees for the next one.
            const size_t at = rng() % damaged.size();
            switch (rng() % 4) {
                case 0: damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8))); break;
                case 1: damaged[at] = static_cast<char>(rng()); break;
                case 2: damaged.erase(at, 1 + rng() % 8); break;
                case 3: damaged.insert(at, 1 + rng() % 4, static_cast<char>(rng())); break;
            }
            if (damaged.empty()) damaged = "x";
        }
        auto r = SaveManager::deserialize(damaged);
        if (!r.ok()) {
            ++refused;
            continue;
        }
        // Damage to the root's class name can leave a readable file of another class, which counts
        // as neither refused nor whole.
        if (!r.value().has_value()) continue;
        const PlayerData& d = *r.value();
        ASSERT_TRUE(d.UserCharacter && d.UserPowerups && d.UserTools && d.Collections && d.AreaUnlock) << round;
        EXPECT_FALSE(toJson(d).empty());
    }
    // More than 1500 of the 3000 rounds must be refused, so a reader that lets most damage through
    // fails here.
    EXPECT_GT(refused, static_cast<size_t>(rounds / 2));
}

}  // namespace
}  // namespace game
