/*
 * Writes tiny pictures with writePng under a per-process temp folder, reads one back through
 * stb_image to compare its bytes, and checks that bad input or an unusable path gives an error
 * result.
 */
#include "platform/desktop/Screenshot.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>

namespace sb::desktop {
namespace {

std::filesystem::path tempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("sb_desktop_" + std::to_string(::getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(Screenshot, WritesTheTopRowFirstWithOpaqueAlpha) {
    // 2 x 2, rows bottom first as GL reads them: bottom row red, green; top row blue, white (half alpha).
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    const auto file = tempDir("png") / "sub" / "shot.png";  // the folder is made
    ASSERT_TRUE(writePng(file, 2, 2, rgba));
    int w = 0, h = 0, n = 0;
    // The flip flag is global state in stb_image; left on, it would reverse the rows read back.
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    const std::vector<uint8_t> read(data, data + 16);
    stbi_image_free(data);
    // The two rows trade places, and white's alpha of 128 comes back as 255.
    const std::vector<uint8_t> expected = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(read, expected);
}

TEST(Screenshot, BadPicturesAndUnwritablePathsAreErrors) {
    // 2 x 2 RGBA needs 16 bytes, so 15 is one short.
    EXPECT_FALSE(writePng(tempDir("bad") / "a.png", 2, 2, std::vector<uint8_t>(15)));
    EXPECT_FALSE(writePng(tempDir("bad") / "b.png", 0, 0, {}));
    // Folders cannot be created under /proc, even by root, so this fails whatever the user's
    // rights.
    auto r = writePng("/proc/sb_no_such_place/x.png", 1, 1, {1, 2, 3, 4});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("/proc/sb_no_such_place/x.png"), std::string::npos);
}

}  // namespace
}  // namespace sb::desktop
