#pragma once
// Text on the card pictures and pages: DejaVu Sans Bold (fonts-dejavu-core) rasterised
// with stb_truetype and blended onto an OpenCV BGR image. One Font per program run,
// made by whoever draws; drawing is deterministic (no hinting differences by machine).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/core/Result.h"

namespace cards {

class Font {
public:
    // The bold DejaVu face of fonts-dejavu-core; an error naming the file and the package when missing.
    static sb::Result<Font> loadDefault();
    static sb::Result<Font> load(const std::filesystem::path& file);

    // Width in pixels of `text` (ASCII) at a cap-to-descender height of `px`.
    float width(std::string_view text, float px) const;
    // Draws `text` centred on `centre` (its middle line through centre.y); with
    // `outline` > 0 a ring of that many pixels in `outlineColour` is drawn below it.
    void drawCentred(cv::Mat& image, std::string_view text, cv::Point2f centre, float px, cv::Scalar colour,
                     int outline = 0, cv::Scalar outlineColour = {}) const;
    // The largest size up to `px` at which `text` fits in `maxWidth` pixels.
    float fit(std::string_view text, float px, float maxWidth) const;

private:
    std::vector<unsigned char> m_data;  // the font file; stb reads glyphs from it
    int m_offset = 0;
};

}  // namespace cards
