/*
 * Checks that named rectangles in an atlas's JSON description come back as frames with texture
 * coordinates, and that bad or absent atlases give errors or null. The fixture writes a small
 * image and its description into a temporary folder, points the atlases at it, and deletes the
 * folder afterwards. Lookups then go by atlas and sprite name, while the bad descriptions are
 * handed over directly as text.
 */
#include "platform/desktop/SpriteAtlases.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "platform/desktop/Screenshot.h"

namespace sb::desktop {
namespace {

struct SpriteAtlasesTest : ::testing::Test {
    void SetUp() override {
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        root = std::filesystem::temp_directory_path() / ("sb_atlas_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Atlases");
        // A 4 x 2 image (pixel content does not matter here).
        ASSERT_TRUE(writePng(root / "Atlases" / "menu.png", 4, 2, std::vector<uint8_t>(4 * 2 * 4, 200)));
        write("Menu.json", R"({"texture": "menu.png", "sprites": {"Play": [1, 0, 2, 1], "All": [0, 0, 4, 2]}})");
        atlases.setRoot(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::string& name, const std::string& text) { std::ofstream(root / "Atlases" / name) << text; }

    std::filesystem::path root;
    SpriteAtlases atlases;
};

TEST_F(SpriteAtlasesTest, RectanglesFromTheTopLeftBecomeTextureCoordinatesFromTheBottomLeft) {
    const SpriteFrame* play = atlases.find("Menu", "Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->texture->width, 4);
    // x 1..3 of 4; the top row of 2 is v 0.5..1.
    EXPECT_EQ(play->uvMin, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(play->uvMax, glm::vec2(0.75f, 1.0f));
    const SpriteFrame* all = atlases.find("Menu", "All");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->texture, play->texture);  // one image per atlas
    EXPECT_EQ(atlases.find("Menu", "Nope"), nullptr);
    EXPECT_EQ(atlases.find("", "Play"), nullptr);
}

TEST_F(SpriteAtlasesTest, BadDescriptionsNameTheFileAndTheFix) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "not a JSON object"},
        {R"({"sprites": {}})", "\"texture\""},
        {R"({"texture": "menu.png"})", "\"sprites\""},
        {R"({"texture": "menu.png", "sprites": {"A": [1, 2, 3]}})", "sprite \"A\""},
        {R"({"texture": "gone.png", "sprites": {}})", "gone.png"},
    };
    for (auto [text, expected] : cases) {
        // The text is parsed straight from memory; the last argument is the file name that the
        // message must repeat.
        auto r = atlases.addFromJson("X", text, root / "Atlases", "Atlases/X.json");
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().message.find("Atlases/X.json"), std::string::npos) << r.error().message;
        EXPECT_NE(r.error().message.find(expected), std::string::npos) << r.error().message;
    }
}

TEST_F(SpriteAtlasesTest, AMissingAtlasIsLoggedOnceAndDrawnFlat) {
    LogCapture log;
    EXPECT_EQ(atlases.find("Nowhere", "A"), nullptr);
    // A different sprite of the same atlas, so the single log line is counted per atlas and not
    // per sprite.
    EXPECT_EQ(atlases.find("Nowhere", "B"), nullptr);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find("\"Nowhere\""), std::string::npos);
}

}  // namespace
}  // namespace sb::desktop
