#pragma once
// PNG screenshots of the drawn frame (stb_image_write). Pixels are RGBA8 with rows
// from the bottom up, as OpenGL reads them; the file has the top row first.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/Result.h"

namespace sb::desktop {

// Writes `rgba` (width x height, rows bottom first) as a PNG with opaque alpha.
// Errors name the file.
Result<void> writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

// Reads the current GL read buffer (the back buffer after drawing, before the swap).
std::vector<uint8_t> readFramebuffer(int width, int height);

}  // namespace sb::desktop
