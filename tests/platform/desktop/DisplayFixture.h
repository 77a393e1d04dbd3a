#pragma once
// What the window tests share: an X display (DISPLAY as given, else an Xvfb this
// test process starts and stops), PNG reading and pixel measures.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/glm.hpp>

namespace sb::desktop::testing {

// True when a display is there; otherwise `why` says why the window tests skip.
bool ensureDisplay(std::string& why);

#define SB_REQUIRE_DISPLAY()                                          \
    do {                                                              \
        std::string why_;                                             \
        if (!::sb::desktop::testing::ensureDisplay(why_)) GTEST_SKIP() << why_; \
    } while (0)

// RGBA8 pixels with the top row first (as PNG files and screen rows read).
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    glm::ivec3 at(int x, int row) const {
        const size_t i = (size_t(row) * size_t(width) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};
std::optional<Image> readPng(const std::filesystem::path& file);
// From the framebuffer's bottom-up rows.
Image fromFramebuffer(int width, int height, const std::vector<uint8_t>& bottomUp);

// A colour test on one pixel.
using PixelTest = bool (*)(glm::ivec3);
inline bool isRed(glm::ivec3 c) { return c.r > 120 && c.g < c.r / 3 && c.b < c.r / 3; }
inline bool isGreen(glm::ivec3 c) { return c.g > 120 && c.r < c.g / 3 && c.b < c.g / 3; }
inline bool isMagenta(glm::ivec3 c) { return c.r > 120 && c.b > 120 && c.g < c.r / 3 && c.g < c.b / 3; }
inline bool isYellow(glm::ivec3 c) { return c.r > 180 && c.g > 160 && c.b < 90; }
inline bool isOrange(glm::ivec3 c) { return c.r > 200 && c.g > 90 && c.g < 160 && c.b < 60; }
inline bool isWhite(glm::ivec3 c) { return c.r > 200 && c.g > 200 && c.b > 200; }

struct Blob {
    int count = 0;
    glm::vec2 centre{0};  // x, row (from the top)
    glm::ivec2 min{0}, max{0};
};
// The pixels passing `test` within [x0, x1) x [row0, row1) (the whole image by default).
Blob findPixels(const Image& image, PixelTest test, glm::ivec4 area = {0, 0, -1, -1});

}  // namespace sb::desktop::testing
