// A texture whose pixels change after upload: each change is a new version, and a
// picture of the same size replaces the old one in place.
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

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

}  // namespace
