/*
 * Runs the settings store against a real file in a temporary folder made for each test. Tests that
 * check persistence change values through one StoredSettings object and then open another on the
 * same path, so the second can only know what reached the disk. The others put something unusable
 * at the path, cut a save short or block it, and then check the load error, the save result, the
 * log and the files left behind. A load reports its outcome through loadError(), a change through
 * lastSaveResult(), and a LogCapture has to exist before the call whose messages it should count.
 */
#include "engine/core/StoredSettings.h"

#include "engine/core/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Binary mode, so the text can be compared byte for byte with what was written. A file that cannot
// be opened reads as empty text.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream closes on return, so the bytes are in place before a
// StoredSettings opens the file.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Gives each test a folder of its own, so the ".tmp" and ".damaged" files one test leaves beside
// the settings cannot be found by another.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sb-settings-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so it needs a writable string;
        // afterwards tmpl holds the real name of the folder.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_file = m_dir / "settings.json";
    }
    void TearDown() override {
        // With the error code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    fs::path m_dir;
    fs::path m_file;
};

TEST_F(StoredSettingsTest, ValuesSurviveARestart) {
    {
        sb::StoredSettings s(m_file);
        EXPECT_FALSE(s.loadError());
        // JSON text as a value: its quotes have to be escaped in the file and come back unchanged.
        s.setString("GameStartData", R"({"character":2,"tools":[1,5]})");
        s.setFloat("BGMVolume", 0.6f);
        // Written with six fixed decimals this would read back as 0, so it checks that small
        // values keep their digits.
        s.setFloat("Tiny", 1e-7f);
        s.setInt("Min", INT_MIN);
        s.setInt("Max", INT_MAX);
        s.setString("Text", "garçon \"quoted\"\nline two");
        s.setInt("Gone", 1);
        s.deleteKey("Gone");
        s.setInt("Min", INT_MIN);  // overwrite keeps the key's place
        EXPECT_TRUE(s.lastSaveResult());
    }
    sb::StoredSettings s(m_file);
    EXPECT_FALSE(s.loadError());
    EXPECT_EQ(s.getString("GameStartData"), R"({"character":2,"tools":[1,5]})");
    EXPECT_EQ(s.getFloat("BGMVolume"), 0.6f);  // bit-exact, not approximately
    EXPECT_EQ(s.getFloat("Tiny"), 1e-7f);
    EXPECT_EQ(s.getInt("Min"), INT_MIN);
    EXPECT_EQ(s.getInt("Max"), INT_MAX);
    EXPECT_EQ(s.getString("Text"), "garçon \"quoted\"\nline two");
    EXPECT_FALSE(s.hasKey("Gone"));

    // Keys stay in the order they were first set.
    auto root = nlohmann::ordered_json::parse(readText(m_file));
    // ordered_json keeps the order found in the file, where plain json would sort the names. Min
    // stands fourth although it was written last, and Gone has left no entry.
    std::vector<std::string> keys;
    for (const auto& [k, v] : root.items()) keys.push_back(k);
    EXPECT_THAT(keys, ::testing::ElementsAre("GameStartData", "BGMVolume", "Tiny", "Min", "Max", "Text"));
}

TEST_F(StoredSettingsTest, GettersGiveTheFallbackForMissingKeysAndOtherTypes) {
    sb::StoredSettings s(m_file);
    s.setInt("MarkerSelected", 2);
    s.setFloat("SFXVolume", 0.25f);
    s.setString("PreloadScene", "MainMenu");

    EXPECT_EQ(s.getInt("MarkerSelected", -1), 2);
    // A stored float is not converted for an int getter: 0.25 gives the fallback -1, not 0. The
    // same holds the other way below, where the int 2 read as a float gives 1.0.
    EXPECT_EQ(s.getInt("SFXVolume", -1), -1);
    EXPECT_EQ(s.getInt("PreloadScene", -1), -1);
    EXPECT_EQ(s.getInt("Missing", -1), -1);
    EXPECT_EQ(s.getFloat("MarkerSelected", 1.0f), 1.0f);
    EXPECT_EQ(s.getFloat("SFXVolume", 1.0f), 0.25f);
    EXPECT_EQ(s.getString("MarkerSelected", "none"), "none");
    EXPECT_EQ(s.getString("PreloadScene", "none"), "MainMenu");
    EXPECT_EQ(s.getString("Missing"), "");

    // Setting another type replaces the value and its type, also on disk.
    s.setString("MarkerSelected", "one");
    sb::StoredSettings reloaded(m_file);
    EXPECT_EQ(reloaded.getInt("MarkerSelected", -1), -1);
    EXPECT_EQ(reloaded.getString("MarkerSelected"), "one");
}

TEST_F(StoredSettingsTest, DeletesArePersisted) {
    {
        sb::StoredSettings s(m_file);
        s.setInt("LastOpenScene", 3);
        s.setInt("TutorialOpen", 1);
        s.setString("UserSelection", "{}");
        s.deleteKey("LastOpenScene");
        // Deleting a key that was never set must leave the other entries as they are, which the
        // next object checks.
        s.deleteKey("NeverSet");
    }
    {
        sb::StoredSettings s(m_file);
        EXPECT_FALSE(s.hasKey("LastOpenScene"));
        EXPECT_TRUE(s.hasKey("TutorialOpen"));
        EXPECT_TRUE(s.hasKey("UserSelection"));
        // No other change follows in this scope, so the keys can be missing for the next object
        // only if deleteAll itself wrote the file.
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("TutorialOpen"));
    }
    sb::StoredSettings s(m_file);
    EXPECT_FALSE(s.loadError());
    EXPECT_FALSE(s.hasKey("TutorialOpen"));
    EXPECT_FALSE(s.hasKey("UserSelection"));
}

TEST_F(StoredSettingsTest, StaleTempFileFromAnUnfinishedWriteIsDiscarded) {
    {
        sb::StoredSettings s(m_file);
        s.setFloat("BGMVolume", 0.4f);
    }
    // A crash after the temporary file was partly written, before its rename.
    writeText(fs::path(m_file.string() + ".tmp"), R"({"BGMVolume": {"float": 0.9}, "SFXVo)");

    sb::StoredSettings s(m_file);
    EXPECT_FALSE(s.loadError());
    // The stale file held 0.9 for this key, so 0.4 shows that nothing was taken from it.
    EXPECT_EQ(s.getFloat("BGMVolume"), 0.4f);
    EXPECT_FALSE(fs::exists(m_file.string() + ".tmp"));
    // A save after the cleanup must work as usual; the temporary object below reads the new value
    // from the disk.
    s.setFloat("BGMVolume", 0.5f);
    EXPECT_EQ(sb::StoredSettings(m_file).getFloat("BGMVolume"), 0.5f);
}

TEST_F(StoredSettingsTest, ProcessKilledInTheMiddleOfAWriteKeepsTheOldValue) {
    {
        sb::StoredSettings s(m_file);
        s.setString("ResultGame", "old result");
    }
    // Taken before the fork: the child's limit is built from it.
    const auto oldSize = fs::file_size(m_file);

    // The limits are set in a child because they hold for a whole process and exceeding one is
    // meant to end it; the test process keeps its own.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel kills this process (SIGXFSZ) as soon as the write grows a file
        // past the limit: the save stops half-way through writing its bytes.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Leaves room for the old content and 16 bytes more. The 4096 characters of the new value
        // cannot fit, so the save is sure to cross the limit.
        rlimit limit{rlim_t(oldSize + 16), rlim_t(oldSize + 16)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        sb::StoredSettings s(m_file);
        s.setString("ResultGame", std::string(4096, 'n'));
        ::_exit(0);  // not reached when the write was cut off
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the save was really cut off. Had the child reached _exit(0), the old value below
    // would say nothing about an interrupted write.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save was expected to be cut off";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    sb::StoredSettings s(m_file);
    EXPECT_FALSE(s.loadError());
    // The partly written bytes must have gone somewhere other than the settings file, or the old
    // value could not be read whole.
    EXPECT_EQ(s.getString("ResultGame"), "old result");
}

// One unusable file content. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct DamagedCase {
    const char* name;
    const char* text;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class StoredSettingsDamagedTest : public StoredSettingsTest,
                                  public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(StoredSettingsDamagedTest, IsReportedSetAsideAndReplacedByTheNextSave) {
    const std::string damaged = GetParam().text;
    writeText(m_file, damaged);

    // Has to come before the settings object, since the damage is logged while that is being
    // constructed.
    sb::LogCapture log;
    sb::StoredSettings s(m_file);
    const fs::path aside = m_file.string() + ".damaged";

    ASSERT_TRUE(s.loadError());
    EXPECT_THAT(s.loadError()->message, HasSubstr(m_file.string()));
    EXPECT_THAT(s.loadError()->message, HasSubstr("moved aside to '" + aside.string() + "'"));
    // One entry, with the same text as the load error: the damage is neither logged twice nor
    // worded differently in the two places.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, sb::LogLevel::Error);
    EXPECT_EQ(log.entries()[0].text, s.loadError()->message);

    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_EQ(readText(aside), damaged);
    // A damaged file is dropped as a whole. The Truncated case has a complete "a" before the cut,
    // and even that must not be loaded.
    EXPECT_FALSE(s.hasKey("a"));

    s.setInt("TutorialOpen", 1);
    EXPECT_TRUE(s.lastSaveResult());
    sb::StoredSettings reloaded(m_file);
    EXPECT_FALSE(reloaded.loadError());
    EXPECT_EQ(reloaded.getInt("TutorialOpen"), 1);
    // The save and the second load must leave the set-aside copy untouched, byte for byte.
    EXPECT_EQ(readText(aside), damaged);
}

// The first three texts are not complete JSON; the others parse but break the expected shape of
// one object per key, holding one known type and a fitting value. 2147483648 is INT_MAX plus one,
// and 1e39 fits a double but not a float, whose largest value is about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredSettingsDamagedTest,
    ::testing::Values(DamagedCase{"Empty", ""},
                      DamagedCase{"NotJson", "settings=1"},
                      DamagedCase{"Truncated", R"({"a": {"int": 1}, "b": {"str)"},
                      DamagedCase{"TopLevelArray", R"([{"a": {"int": 1}}])"},
                      DamagedCase{"UntypedValue", R"({"a": 5})"},
                      DamagedCase{"TwoTypes", R"({"a": {"int": 1, "float": 2.0}})"},
                      DamagedCase{"UnknownType", R"({"a": {"bool": true}})"},
                      DamagedCase{"IntWithFraction", R"({"a": {"int": 1.5}})"},
                      DamagedCase{"IntTooLarge", R"({"a": {"int": 2147483648}})"},
                      DamagedCase{"FloatTooLarge", R"({"a": {"float": 1e39}})"},
                      DamagedCase{"StringNotText", R"({"a": {"string": 7}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever stands at the settings path and is not a small regular file is set aside
// unread: reading a folder threw, a FIFO hung the start, a device never ended.
TEST_F(StoredSettingsTest, AnythingButASmallRegularFileIsSetAsideUnread) {
    // make puts the obstacle at the given path; problem is the phrase the load error must contain
    // for it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
        {"oversized",
         [](const fs::path& p) {
             // Well-formed settings whose string alone has as many characters as the cap allows
             // bytes, so the text around it takes the file over. Only its size is wrong.
             writeText(p, R"({"a": {"string": ")" + std::string(sb::StoredSettings::kMaxFileBytes, 'x') + "\"}}");
         },
         "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(m_file);
        sb::LogCapture log;
        {
            sb::StoredSettings s(m_file);
            ASSERT_TRUE(s.loadError());
            EXPECT_THAT(s.loadError()->message, HasSubstr(c.problem));
            EXPECT_THAT(s.loadError()->message, HasSubstr("moved aside"));
            EXPECT_FALSE(s.hasKey("a"));
            s.setInt("TutorialOpen", 1);
            EXPECT_TRUE(s.lastSaveResult());
        }
        sb::StoredSettings reloaded(m_file);
        EXPECT_FALSE(reloaded.loadError());
        EXPECT_EQ(reloaded.getInt("TutorialOpen"), 1);
        // Both names must be free for the next case: mkfifo and create_symlink fail on a path that
        // exists. remove_all is needed because the set-aside item can be a folder.
        fs::remove_all(m_file.string() + ".damaged");
        fs::remove(m_file);
    }
}

// A save that the next start would refuse to read is not written: the old file stays.
TEST_F(StoredSettingsTest, ASaveLargerThanTheCapFailsAndKeepsTheOldFile) {
    sb::StoredSettings s(m_file);
    s.setString("ResultGame", "old result");
    sb::LogCapture log;
    // The value alone fills the cap, so with its key, quotes and braces the file would exceed it.
    s.setString("ResultGame", std::string(sb::StoredSettings::kMaxFileBytes, 'n'));
    ASSERT_FALSE(s.lastSaveResult());
    EXPECT_THAT(s.lastSaveResult().error().message, HasSubstr("more than the 16 MiB"));
    sb::StoredSettings reloaded(m_file);
    EXPECT_FALSE(reloaded.loadError());
    EXPECT_EQ(reloaded.getString("ResultGame"), "old result");
}

TEST_F(StoredSettingsTest, ASecondDamagedFileDoesNotOverwriteTheFirstSetAside) {
    writeText(m_file, "first");
    { sb::StoredSettings s(m_file); }
    // The first load moved its file away, so this writes a new one at the same path while
    // ".damaged" is already taken.
    writeText(m_file, "second");
    sb::LogCapture log;
    sb::StoredSettings s(m_file);
    ASSERT_TRUE(s.loadError());
    EXPECT_THAT(s.loadError()->message, HasSubstr(".damaged.1"));
    EXPECT_EQ(readText(m_file.string() + ".damaged"), "first");
    EXPECT_EQ(readText(m_file.string() + ".damaged.1"), "second");
}

TEST_F(StoredSettingsTest, FailedSaveIsReportedOnceAndTheNextSaveWritesEverything) {
    // A file where the settings folder should be: no save can succeed.
    const fs::path blocker = m_dir / "persistent";
    writeText(blocker, "in the way");
    const fs::path file = blocker / "settings.json";

    sb::LogCapture log;
    sb::StoredSettings s(file);
    s.setInt("TutorialOpen", 1);
    ASSERT_FALSE(s.lastSaveResult());
    EXPECT_THAT(s.lastSaveResult().error().message, HasSubstr(file.string()));
    s.setFloat("SFXVolume", 0.5f);
    EXPECT_FALSE(s.lastSaveResult());
    // Two saves have failed with this message by now, but it may be logged only once.
    EXPECT_EQ(log.count(s.lastSaveResult().error().message), 1u);
    EXPECT_EQ(s.getInt("TutorialOpen"), 1);  // kept in memory meanwhile

    // Leaves no folder at all in its place, so the next save has to create it.
    fs::remove(blocker);
    s.setInt("TutorialOpen", 1);  // the same value again still retries the save
    EXPECT_TRUE(s.lastSaveResult());
    // The call that succeeded set TutorialOpen, yet the volume from the failed save is on disk
    // too: a save writes all values, not just the changed one.
    EXPECT_EQ(sb::StoredSettings(file).getFloat("SFXVolume"), 0.5f);
    s.setString("PreloadScene", "MainMenu");
    EXPECT_TRUE(s.lastSaveResult());
    sb::StoredSettings reloaded(file);
    EXPECT_EQ(reloaded.getInt("TutorialOpen"), 1);
    EXPECT_EQ(reloaded.getFloat("SFXVolume"), 0.5f);
    EXPECT_EQ(reloaded.getString("PreloadScene"), "MainMenu");
}

TEST_F(StoredSettingsTest, NonFiniteFloatIsRefusedSoTheFileStaysLoadable) {
    sb::StoredSettings s(m_file);
    s.setFloat("BGMVolume", 0.8f);
    sb::LogCapture log;
    // JSON has no way to write NaN or infinity, and nlohmann writes them as null, which is no
    // float when read back.
    s.setFloat("BGMVolume", std::numeric_limits<float>::quiet_NaN());
    s.setFloat("Other", std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.entries().size(), 2u);
    // Refusing a value keeps the earlier one, and for a new key creates no entry.
    EXPECT_EQ(s.getFloat("BGMVolume"), 0.8f);
    EXPECT_FALSE(s.hasKey("Other"));

    sb::StoredSettings reloaded(m_file);
    EXPECT_FALSE(reloaded.loadError());
    EXPECT_EQ(reloaded.getFloat("BGMVolume"), 0.8f);
}

}  // namespace
