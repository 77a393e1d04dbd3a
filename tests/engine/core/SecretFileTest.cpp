// Owner-only secret files: what is refused (with the file and the fix named), what
// is read back, and that a written secret is never open to others.
#include "engine/core/SecretFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Gives each test its own temporary folder, with helpers to create a file with exact permission
// bits and to read those bits back.
class SecretFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sb-secret-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path plainFile(const std::string& name, const std::string& text, mode_t mode) {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        ::chmod(file.c_str(), mode);
        return file;
    }
    static mode_t modeOf(const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        // The mask keeps the permission bits and drops the file type that st_mode also carries.
        return st.st_mode & 0777;
    }

    fs::path dir;
};

TEST_F(SecretFile, ReadOnlyWhenNobodyElseMayReadOrWriteIt) {
    struct Case {
        mode_t mode;
        bool accepted;
    };
    // One read or write bit for group or others is enough for refusal, as 0620 shows with group
    // write alone. The owner's write bit isn't required, so 0400 passes.
    const Case cases[] = {{0600, true}, {0400, true}, {0644, false}, {0640, false}, {0604, false}, {0620, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode);
        const fs::path file = plainFile("key", "k3y-text\n", c.mode);
        auto read = sb::readSecretFile(file);
        ASSERT_EQ(read.ok(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*read, "k3y-text");
        } else {
            EXPECT_THAT(read.error().message, HasSubstr(file.string()));
            EXPECT_THAT(read.error().message, HasSubstr("chmod 600"));
        }
        // The next case reuses the name, and a file left at 0400 can't normally be reopened for
        // writing.
        fs::remove(file);
    }
}

TEST_F(SecretFile, OnlyTheLineEndAfterTheSecretIsDropped) {
    // Both characters of the "\r\n" ending go, but the spaces around the words belong to the
    // secret and stay.
    EXPECT_EQ(*sb::readSecretFile(plainFile("crlf", " two words \r\n", 0600)), " two words ");
    EXPECT_EQ(*sb::readSecretFile(plainFile("bare", "no-line-end", 0600)), "no-line-end");
}

TEST_F(SecretFile, MissingFilesAndFoldersAreRefusedByName) {
    auto missing = sb::readSecretFile(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().message, HasSubstr((dir / "missing").string()));
    // The folder gets mode 0700 below, so its permissions give no cause for refusal and the error
    // has to be about its type.
    fs::create_directory(dir / "folder");
    ::chmod((dir / "folder").c_str(), 0700);
    auto folder = sb::readSecretFile(dir / "folder");
    ASSERT_FALSE(folder);
    EXPECT_THAT(folder.error().message, HasSubstr("not a regular file"));
}

TEST_F(SecretFile, WrittenOwnerOnlyWhateverTheUmaskAndReplacedWhole) {
    const mode_t old = ::umask(0);  // a careless caller: files would be 0666
    // The "secrets" folder doesn't exist yet, so the write has to create it.
    const fs::path file = dir / "secrets" / "password";
    ASSERT_TRUE(sb::writeSecretFile(file, "a-long-first-secret"));
    EXPECT_EQ(modeOf(file), 0600u);
    // The second secret is shorter on purpose: 5 characters written over 19 without truncation
    // would leave the old tail behind.
    ASSERT_TRUE(sb::writeSecretFile(file, "short"));
    ::umask(old);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(*sb::readSecretFile(file), "short");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

}  // namespace
