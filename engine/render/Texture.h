#pragma once
// A texture reference: a resource path and, once the drawing code (or a loader)
// has decoded it, its size and RGBA8 pixels. Materials hold textures as shared data
// (std::shared_ptr<Texture>); the game only passes them around.

#include <cstdint>
#include <string>
#include <vector>

namespace sb {

struct Texture {
    std::string path;              // resource path, e.g. "Textures/Track.png"
    int width = 0, height = 0;     // 0 until decoded
    std::vector<uint8_t> pixels;   // RGBA8 rows from the bottom up; empty until decoded
};

}  // namespace sb
