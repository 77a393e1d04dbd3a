/*
 * Reads the drawn frame back from OpenGL and stores it as a PNG. A buffer from readFramebuffer
 * fits writePng when both get the same width and height; reading needs a current GL context,
 * writing does not.
 */
#include "platform/desktop/Screenshot.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

namespace sb::desktop {

Result<void> writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    // The product is taken in size_t, because width * height * 4 could overflow int for a large
    // picture.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return Error{"screenshot " + file.string() + ": the picture has no pixels or the wrong size"};
    std::vector<uint8_t> rows(rgba.size());
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Flips the rows: with height 3, output row 0 comes from source row 2.
        const uint8_t* src = rgba.data() + size_t(height - 1 - y) * stride;
        uint8_t* dst = rows.data() + size_t(y) * stride;
        for (size_t x = 0; x < stride; x += 4) {
            dst[x] = src[x];
            dst[x + 1] = src[x + 1];
            dst[x + 2] = src[x + 2];
            dst[x + 3] = 255;
        }
    }
    // A failure to create the folder is not reported here; the write below then fails and returns
    // the error.
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rows.data(), int(stride)))
        return Error{"cannot write the screenshot " + file.string() + "; check that its folder is writable"};
    return {};
}

std::vector<uint8_t> readFramebuffer(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace sb::desktop
