// The window program end to end: a separate process opens the window on the render
// test scene, writes a screenshot at a game time and closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <glm/glm.hpp>

#include "DisplayFixture.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "game/scenes/RenderTestScene.h"

namespace sb::desktop {
namespace {

using namespace sb::desktop::testing;

constexpr int kWidth = 640, kHeight = 360;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun runProgram(const std::string& args) {
    ProgramRun r;
    const std::string command = std::string(SB_RENDER_SCENE) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Where a world point shows in a kWidth x kHeight picture (x, row from the top), with
// the bending shader's displacement applied first.
glm::vec2 expectedPixel(glm::vec3 world, float curveZ = 0, float curveX = 0) {
    World w;
    game::buildRenderTestScene(w);
    Camera* camera = Camera::main(w);
    camera->setPixelSize(kWidth, kHeight);
    const float d = (camera->viewMatrix() * glm::vec4(world, 1)).z;
    world += glm::vec3(curveX * d * d, -curveZ * d * d, 0);
    const glm::vec3 s = camera->worldToScreenPoint(world);
    return {s.x, float(kHeight) - s.y};
}

struct WindowProgramTest : ::testing::Test {
    void SetUp() override {
        SB_REQUIRE_DISPLAY();
        dir = std::filesystem::temp_directory_path() / ("sb_window_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Image shoot(const std::string& name, const std::string& extra = {}) {
        const auto file = dir / name;
        ProgramRun r = runProgram("--size 640 360 --frame-time 0.0166667 --seconds 0.6 --screenshot-at 0.5 " + file.string() +
                           " " + extra);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("no GL errors"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("GL error 0x"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("screenshot written: " + file.string()), std::string::npos) << r.output;
        auto image = readPng(file);
        EXPECT_TRUE(image) << "no picture at " << file;
        return image.value_or(Image{});
    }
    std::filesystem::path dir;
};

TEST_F(WindowProgramTest, TheScreenshotShowsTheCubesTheLabelAndTheButtonWhereTheyBelong) {
    const Image image = shoot("flat.png");
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);

    using L = game::RenderTestLayout;
    struct Solid {
        const char* name;
        PixelTest test;
        glm::vec3 centre;
    };
    for (const Solid& s : {Solid{"red cube", isRed, {-L::kCubeX, 0.5f, L::kCubeZ}},
                           Solid{"green cube", isGreen, {L::kCubeX, 0.5f, L::kCubeZ}},
                           Solid{"tower", isMagenta, {0, L::kTowerHeight / 2, L::kTowerZ}}}) {
        const Blob b = findPixels(image, s.test);
        const glm::vec2 expected = expectedPixel(s.centre);
        ASSERT_GT(b.count, 50) << s.name;
        EXPECT_NEAR(b.centre.x, expected.x, 3.0f) << s.name;
        EXPECT_NEAR(b.centre.y, expected.y, 3.0f) << s.name;
    }

    // Canvas 1280 x 720 on 640 x 360: half a pixel per unit. The label is centred
    // 50 units below the top edge: x 320, row 25; its box is 300 x 35 pixels.
    const Blob text = findPixels(image, isYellow, {0, 0, kWidth, 100});
    ASSERT_GT(text.count, 150);
    EXPECT_NEAR((text.min.x + text.max.x) / 2.0f, 320, 2);
    EXPECT_NEAR(text.centre.y, 25, 4);
    EXPECT_GE(text.min.x, 320 - 150);
    EXPECT_LE(text.max.x, 320 + 150);
    EXPECT_GE(text.min.y, 25 - 18);
    EXPECT_LE(text.max.y, 25 + 18);

    // The button: 110 x 40 pixels, 20 pixels in from the bottom-right corner, so
    // x 510..620 and rows 300..340; orange around its white "PLAY".
    const glm::ivec4 button{510, 300, 620, 340};
    const Blob orange = findPixels(image, isOrange, button);
    const Blob white = findPixels(image, isWhite, button);
    EXPECT_GT(orange.count, 110 * 40 / 2);
    EXPECT_GT(white.count, 60);
    // Ink is not even across letters: the box around it is what is centred.
    EXPECT_NEAR((white.min.x + white.max.x) / 2.0f, 565, 2);
    EXPECT_NEAR((white.min.y + white.max.y) / 2.0f, 320, 4);
    EXPECT_EQ(findPixels(image, isOrange, {0, 0, 500, 360}).count, 0);
}

TEST_F(WindowProgramTest, ABendDisplacesTheWorldByTheSquareOfTheDistance) {
    const float curveZ = 0.004f, curveX = 0.003f;
    const Image flat = shoot("flat.png");
    const Image bent = shoot("bent.png", "--bend " + std::to_string(curveZ) + " " + std::to_string(curveX));
    using L = game::RenderTestLayout;
    const glm::vec3 tower{0, L::kTowerHeight / 2, L::kTowerZ};
    const Blob before = findPixels(flat, isMagenta);
    const Blob after = findPixels(bent, isMagenta);
    ASSERT_GT(before.count, 50);
    ASSERT_GT(after.count, 20);
    // About 50 units ahead the tower drops 10 units and moves 7.5 to the right.
    EXPECT_GT(after.centre.x - before.centre.x, 20);
    EXPECT_GT(after.centre.y - before.centre.y, 20);
    EXPECT_NEAR(after.centre.x, expectedPixel(tower, curveZ, curveX).x, 4.0f);
    // The top edge facing the camera is the tower's highest point on screen (the
    // bent ground may cover its foot).
    const glm::vec3 topFront{0, L::kTowerHeight, L::kTowerZ - 1};
    EXPECT_NEAR(float(after.min.y), expectedPixel(topFront, curveZ, curveX).y, 3.0f);
    EXPECT_NEAR(float(before.min.y), expectedPixel(topFront).y, 3.0f);
    // The UI does not bend.
    EXPECT_NEAR(findPixels(bent, isYellow, {0, 0, kWidth, 100}).centre.y, findPixels(flat, isYellow, {0, 0, kWidth, 100}).centre.y, 0.5f);
}

// The sky behind the scene, and fog: rays above and below the horizon show the sky's
// gradient; the tower fades towards the horizon's colour by its distance; the far
// end of the ground, all fog, meets the sky below the horizon without an edge.
TEST_F(WindowProgramTest, TheSkyIsAGradientAndFogMeltsTheFarWorldIntoTheHorizon) {
    const float fogStart = 20, fogEnd = 70;
    const Image clear = shoot("clear.png");
    const Image foggy = shoot("foggy.png", "--fog 20 70");
    World w;
    game::buildRenderTestScene(w);
    Camera* camera = Camera::main(w);
    camera->setPixelSize(kWidth, kHeight);
    const glm::vec3 towardsSun = -w.findObjectsOfType<Light>().at(0)->direction();
    RenderSettings look;  // what the program runs with, but for the fog range
    look.fogStart = fogStart;
    look.fogEnd = fogEnd;
    auto levels = [](glm::vec3 c) { return glm::ivec3(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    auto expectNear = [](glm::ivec3 seen, glm::ivec3 want, int tolerance, const std::string& what) {
        EXPECT_NEAR(seen.r, want.r, tolerance) << what;
        EXPECT_NEAR(seen.g, want.g, tolerance) << what;
        EXPECT_NEAR(seen.b, want.b, tolerance) << what;
    };

    // Column 40 is sky down to the near ground's left edge (row ~200); the horizon is near row 125.
    for (int row : {0, 60, 110, 170}) {
        const glm::vec3 dir = camera->screenPointToRay({40.5f, float(kHeight - 1 - row) + 0.5f}).direction;
        const glm::ivec3 want = levels(look.skyColor(dir, towardsSun));
        expectNear(clear.at(40, row), want, 3, "sky at row " + std::to_string(row));
        expectNear(foggy.at(40, row), want, 3, "sky with fog at row " + std::to_string(row));
    }
    EXPECT_GT(clear.at(40, 170).r - clear.at(40, 0).r, 60) << "pale at the horizon, blue above";

    using L = game::RenderTestLayout;
    const glm::vec3 towerFace{0, L::kTowerHeight / 2, L::kTowerZ - 1};
    const glm::vec2 tower = expectedPixel(towerFace);
    const glm::ivec3 unfogged = clear.at(int(tower.x), int(tower.y));
    ASSERT_TRUE(isMagenta(unfogged)) << "the default fog starts beyond the tower";
    const float f = look.fogFactor(glm::length(towerFace - camera->transform().position()));
    const glm::vec3 want = glm::mix(glm::vec3(unfogged), glm::vec3(levels(look.fogColor)), f);
    expectNear(foggy.at(int(tower.x), int(tower.y)), glm::ivec3(glm::round(want)), 4, "the tower in the fog");

    // Just above and below the ground's far edge (z 90, beside the tower).
    const glm::vec2 edge = expectedPixel({-5, 0, 90});
    const int x = int(edge.x), above = int(edge.y) - 4, below = int(edge.y) + 4;
    expectNear(foggy.at(x, above), levels(look.skyHorizon), 3, "sky below the horizon");
    expectNear(foggy.at(x, below), levels(look.skyHorizon), 3, "the far ground, all fog");
    EXPECT_GT(glm::length(glm::vec3(clear.at(x, below) - clear.at(x, above))), 30) << "without fog the edge shows";
}

TEST_F(WindowProgramTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    ProgramRun late = runProgram("--size 320 180 --frame-time 0.02 --seconds 0.1 --screenshot-at 5 " + (dir / "x.png").string());
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_NE(late.output.find("no screenshot written"), std::string::npos) << late.output;
    ProgramRun unwritable = runProgram("--size 320 180 --frame-time 0.02 --seconds 0.1 --screenshot-at 0 /proc/sb_nowhere/x.png");
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.output.find("/proc/sb_nowhere/x.png"), std::string::npos) << unwritable.output;
}

}  // namespace
}  // namespace sb::desktop
