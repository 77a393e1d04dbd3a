/*
 * Checks how the folders for data, persistent files and configuration are worked out, changed by a
 * config document, created on disk and joined with file names. Most folder choices go through
 * defaults() with a fake environment and made-up executable paths, so results don't depend on the
 * machine; one test calls it without arguments to reach the real process. Tests that need real
 * folders build them under a temporary root, which the fixture makes before each test and removes
 * afterwards. Path values that are merely compared as text, such as /opt/sunbun, need not exist.
 */
#include "engine/core/Paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// The returned lookup owns its copy of the map, so it stays valid after the argument is gone. A
// name missing from the map reads as an empty string, which means unset and empty variables look
// the same to the code under test.
sb::Paths::EnvLookup envOf(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) {
        auto it = vars.find(std::string(name));
        return it == vars.end() ? std::string() : it->second;
    };
}

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sb-paths-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer; m_root is taken from it afterwards, when it holds the real name.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void touch(const fs::path& p) {
        // An ofstream doesn't create missing folders, so the parents have to be made first.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    fs::path m_root;
};

TEST_F(PathsTest, PersistentAndConfigFollowXdgWithHomeFallback) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* persistent;
        const char* config;
    };
    const Case cases[] = {
        {"xdg set", {{"HOME", "/home/kid"}, {"XDG_DATA_HOME", "/xdg/data"}, {"XDG_CONFIG_HOME", "/xdg/config"}},
         "/xdg/data/sunbun", "/xdg/config/sunbun/config.json"},
        {"xdg unset", {{"HOME", "/home/kid"}}, "/home/kid/.local/share/sunbun", "/home/kid/.config/sunbun/config.json"},
        {"xdg relative is ignored", {{"HOME", "/home/kid"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "cfg"}},
         "/home/kid/.local/share/sunbun", "/home/kid/.config/sunbun/config.json"},
    };
    for (const Case& c : cases) {
        // No recorded checkout is passed here, and the executable path has no influence on the two
        // fields checked. In the third case the XDG values are relative, so the result must equal
        // that of the case with them unset.
        sb::Paths p = sb::Paths::defaults(envOf(c.env), "/opt/sunbun/bin/sunbun");
        EXPECT_EQ(p.persistentDir, fs::path(c.persistent)) << c.name;
        EXPECT_EQ(p.configFile, fs::path(c.config)) << c.name;
    }
}

TEST_F(PathsTest, DataFolderIsChosenFromEnvironmentInstallOrSourceTree) {
    // A source tree with a build inside it, and an installed layout.
    touch(m_root / "src" / "CMakeLists.txt");
    fs::create_directories(m_root / "src" / "content" / "Localization");
    touch(m_root / "src" / "build" / "CMakeCache.txt");
    const fs::path builtExe = m_root / "src" / "build" / "apps" / "sunbun" / "sunbun";
    fs::create_directories(m_root / "prefix" / "share" / "sunbun");
    const fs::path installedExe = m_root / "prefix" / "bin" / "sunbun";
    touch(installedExe);  // the folder must exist for bin/../share to resolve
    // This executable is never created on disk, and neither is its share folder, so lookups from
    // it find no installed layout.
    const fs::path strayExe = m_root / "elsewhere" / "bin" / "sunbun";

    const fs::path checkoutData = m_root / "src" / "content";

    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        fs::path exe;
        fs::path builtFrom;
        fs::path expected;
    };
    // The rows run from strongest source to weakest: environment variable, installed share folder,
    // source tree around the executable, recorded checkout, then a fallback. The fallback is a
    // path that doesn't exist: from elsewhere/bin/sunbun it goes up to elsewhere and adds
    // share/sunbun, so a caller still gets a folder to name in an error.
    const Case cases[] = {
        {"environment wins", {{"SUNBUN_DATA_DIR", "/data/here"}}, installedExe, checkoutData, "/data/here"},
        {"installed layout beats the recorded checkout", {}, installedExe, checkoutData,
         m_root / "prefix" / "share" / "sunbun"},
        {"source tree content", {}, builtExe, {}, checkoutData},
        {"build folder outside the checkout", {}, strayExe, checkoutData, checkoutData},
        {"recorded checkout is gone", {}, strayExe, m_root / "moved" / "content",
         m_root / "elsewhere" / "share" / "sunbun"},
        {"nothing found", {}, strayExe, {}, m_root / "elsewhere" / "share" / "sunbun"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sb::Paths::defaults(envOf(c.env), c.exe, c.builtFrom).dataDir, c.expected) << c.name;
}

TEST_F(PathsTest, ProcessDefaultsUseTheRealEnvironment) {
    // The process's own environment and executable feed the same rules.
    const char* home = std::getenv("HOME");
    sb::Paths p = sb::Paths::defaults();
    // The expected path is built from HOME, so it holds only when HOME is non-empty and
    // XDG_DATA_HOME isn't set for the test process.
    if (home && *home && !std::getenv("XDG_DATA_HOME")) {
        EXPECT_EQ(p.persistentDir, fs::path(home) / ".local/share/sunbun");
    }
    EXPECT_FALSE(p.dataDir.empty());
    EXPECT_EQ(p.configFile.filename(), "config.json");
}

TEST_F(PathsTest, ConfigurationOverridesFoldersAndRejectsBadValues) {
    sb::Paths p{"/data", "/persist", "/cfg.json"};
    // The unrelated key "language" doesn't make the call fail, and the absent dataDir leaves that
    // field as it was.
    ASSERT_TRUE(p.applyConfig(nlohmann::json::parse(R"({"persistentDir": "/elsewhere", "language": "EN"})"), "/cfg.json"));
    EXPECT_EQ(p.dataDir, "/data");
    EXPECT_EQ(p.persistentDir, "/elsewhere");

    // The third text has a good dataDir ahead of a bad persistentDir, so assigning fields while
    // still checking would leave "/new" behind. The last is an array, not an object.
    const char* bad[] = {R"({"dataDir": 5})", R"({"dataDir": ""})", R"({"dataDir": "/new", "persistentDir": null})",
                         R"(["dataDir"])"};
    for (const char* text : bad) {
        auto result = p.applyConfig(nlohmann::ordered_json::parse(text), "/cfg.json");
        ASSERT_FALSE(result) << text;
        EXPECT_THAT(result.error().message, HasSubstr("/cfg.json")) << text;
        EXPECT_EQ(p.dataDir, "/data") << "nothing changes on error: " << text;
        EXPECT_EQ(p.persistentDir, "/elsewhere") << text;
    }
}

TEST_F(PathsTest, EnsurePersistentCreatesTheFolderOrSaysWhy) {
    sb::Paths p;
    p.persistentDir = m_root / "a" / "b" / "sunbun";
    ASSERT_TRUE(p.ensurePersistent());
    EXPECT_TRUE(fs::is_directory(p.persistentDir));
    EXPECT_TRUE(p.ensurePersistent());  // already there

    // A regular file now occupies the path, so the folder can't be created and the error has to
    // name it.
    touch(m_root / "file");
    p.persistentDir = m_root / "file";
    auto inTheWay = p.ensurePersistent();
    ASSERT_FALSE(inTheWay);
    EXPECT_THAT(inTheWay.error().message, HasSubstr((m_root / "file").string()));

    p.persistentDir.clear();
    EXPECT_FALSE(p.ensurePersistent());
}

TEST_F(PathsTest, FilesWithALeadingSlashStayInsideTheirFolder) {
    // Joining with the / operator of std::filesystem drops the left side when the right is
    // absolute: "/persist" / "/dat.ys" gives "/dat.ys". The leading slash must therefore go before
    // joining.
    sb::Paths p{"/data", "/persist", {}};
    EXPECT_EQ(p.persistentFile("/dat.ys"), fs::path("/persist/dat.ys"));
    EXPECT_EQ(p.dataFile("/Localization/LANG_EN.txt"), fs::path("/data/Localization/LANG_EN.txt"));
    EXPECT_EQ(p.dataFile("Localization/LANG_ID.txt"), fs::path("/data/Localization/LANG_ID.txt"));
}

}  // namespace
