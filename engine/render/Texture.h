#pragma once
// A texture reference: a resource path and, once the drawing code (or a loader)
// has decoded it, its size and RGBA8 pixels. Materials and sprite atlases hold
// textures as shared data (std::shared_ptr<Texture>); the game only passes them
// around, except for pictures it makes itself (the scanner's camera picture).
//
// Pixels may change after the renderer uploaded them: every change made through
// setPixels() or announced by markChanged() is a new `version`, and a renderer that
// uploaded another version uploads again before it next draws the texture.
// Main thread only (renderers read it in frame step 6).
//
// loadTexture decodes a picture file for the drawing code and for screens that show
// a file of their own (UiSprite::image): the one place image files are read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace sb {

struct Texture {
    std::string path;              // resource path, e.g. "Textures/Track.png"; empty when made in code
    int width = 0, height = 0;     // 0 until decoded
    std::vector<uint8_t> pixels;   // RGBA8 rows from the bottom up; empty until decoded
    uint64_t version = 0;          // one more per change after decoding; renderers compare it

    // Replaces the picture with `rgba` (width * height * 4 bytes, rows from the
    // bottom up) and makes it a new version. The pixel buffer is reused when it is
    // large enough, so a picture of the same size each frame allocates nothing.
    void setPixels(int newWidth, int newHeight, std::span<const uint8_t> rgba);
    // After writing `pixels` in place (same size): makes them a new version.
    void markChanged() { ++version; }
};

// Decodes an image file (PNG, JPEG, BMP, ...) into RGBA8 rows bottom first; `path`
// is `resourcePath`, or the file's own path when that is empty. The error names the
// file and why it could not be read.
Result<std::shared_ptr<Texture>> loadTexture(const std::filesystem::path& file, std::string resourcePath = {});

}  // namespace sb
