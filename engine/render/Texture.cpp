/*
 * Decodes picture files into shared textures and gives a texture one call that changes its size,
 * bytes and version together.
 */
#include "engine/render/Texture.h"

#include <stb/stb_image.h>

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

Result<std::shared_ptr<Texture>> loadTexture(const std::filesystem::path& file, std::string resourcePath) {
    int w = 0, h = 0, channels = 0;
    // The flag is per thread in the library's build, so set it for every load.
    stbi_set_flip_vertically_on_load(1);
    // Asking for 4 channels makes the buffer w * h * 4 bytes whatever the file holds, which is the
    // size setPixels asserts; `channels` only receives the file's own count.
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!data) return Error{"cannot read the image " + file.string() + ": " + stbi_failure_reason()};
    auto t = std::make_shared<Texture>();
    t->path = resourcePath.empty() ? file.string() : std::move(resourcePath);
    t->setPixels(w, h, {data, size_t(w) * size_t(h) * 4});
    stbi_image_free(data);
    return t;
}

}  // namespace sb
