#include "engine/render/Texture.h"

#include <cassert>

namespace sb {

void Texture::setPixels(int newWidth, int newHeight, std::span<const uint8_t> rgba) {
    assert(newWidth >= 0 && newHeight >= 0 && rgba.size() == size_t(newWidth) * size_t(newHeight) * 4 &&
           "setPixels takes width * height RGBA8 pixels");
    width = newWidth;
    height = newHeight;
    pixels.assign(rgba.begin(), rgba.end());
    markChanged();
}

}  // namespace sb
