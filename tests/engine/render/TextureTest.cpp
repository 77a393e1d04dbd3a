// A texture whose pixels change after upload: each change is a new version, and a
// picture of the same size replaces the old one in place.
#include "engine/render/Texture.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

TEST(Texture, EveryChangeOfThePixelsIsANewVersion) {
    sb::Texture t;
    const std::vector<uint8_t> red{255, 0, 0, 255, 255, 0, 0, 255};
    t.setPixels(2, 1, red);
    EXPECT_EQ(t.version, 1u);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 1);
    EXPECT_EQ(t.pixels, red);

    const uint8_t* buffer = t.pixels.data();
    const std::vector<uint8_t> green{0, 255, 0, 255, 0, 255, 0, 255};
    t.setPixels(2, 1, green);
    EXPECT_EQ(t.version, 2u);
    EXPECT_EQ(t.pixels, green);
    EXPECT_EQ(t.pixels.data(), buffer) << "the same size reuses the buffer";

    t.pixels[0] = 9;  // written in place
    t.markChanged();
    EXPECT_EQ(t.version, 3u);

    t.setPixels(1, 2, red);  // same bytes, other shape: still a change
    EXPECT_EQ(t.version, 4u);
    EXPECT_EQ(t.width, 1);
    EXPECT_EQ(t.height, 2);
}

// A picture file decodes to its size and pixels with the bottom row first (as the
// renderers upload them); files that are no picture give an error naming the file.
TEST(Texture, LoadsAPictureFileBottomRowFirst) {
    const auto folder = std::filesystem::temp_directory_path() / ("sb_texture_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Two by two, top row first as files hold it: red green / blue white.
    const std::vector<uint8_t> topFirst{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const auto png = folder / "square.png";
    ASSERT_NE(stbi_write_png(png.string().c_str(), 2, 2, 4, topFirst.data(), 2 * 4), 0);
    std::ofstream(folder / "words.png") << "not a picture";

    auto loaded = sb::loadTexture(png);
    ASSERT_TRUE(loaded) << loaded.error().message;
    const sb::Texture& t = **loaded;
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.path, png.string());
    const std::vector<uint8_t> bottomFirst{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(t.pixels, bottomFirst);
    EXPECT_GT(t.version, 0u) << "a renderer must see decoded pixels as a version to upload";
    auto named = sb::loadTexture(png, "Cards/square.png");
    ASSERT_TRUE(named);
    EXPECT_EQ((*named)->path, "Cards/square.png");

    for (const char* bad : {"missing.png", "words.png"}) {
        auto r = sb::loadTexture(folder / bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_NE(r.error().message.find((folder / bad).string()), std::string::npos) << r.error().message;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
