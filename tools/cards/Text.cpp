#include "tools/cards/Text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <opencv2/imgproc.hpp>

namespace cards {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Face {
    stbtt_fontinfo info;
    float scale;
    int ascent;
};

bool openFace(const std::vector<unsigned char>& data, int offset, float px, Face& f) {
    if (!stbtt_InitFont(&f.info, data.data(), offset)) return false;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    f.scale = px / static_cast<float>(ascent - descent);
    f.ascent = ascent;
    return true;
}

// The text's coverage as an 8-bit mask, with its baseline at `baselineY` of the mask.
cv::Mat coverage(const Face& f, std::string_view text, int& baselineY, int pad) {
    int width = 0;
    int minY = 0, maxY = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0, x0, y0, x1, y1;
        const int ch = static_cast<unsigned char>(text[i]);
        stbtt_GetCodepointHMetrics(&f.info, ch, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&f.info, ch, f.scale, f.scale, &x0, &y0, &x1, &y1);
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y1);
        width += static_cast<int>(std::lround(advance * f.scale));
        if (i + 1 < text.size())
            width += static_cast<int>(std::lround(
                stbtt_GetCodepointKernAdvance(&f.info, ch, static_cast<unsigned char>(text[i + 1])) * f.scale));
    }
    cv::Mat mask = cv::Mat::zeros(maxY - minY + 2 * pad + 1, width + 2 * pad + 1, CV_8U);
    baselineY = pad - minY;
    int pen = pad;
    for (size_t i = 0; i < text.size(); ++i) {
        const int ch = static_cast<unsigned char>(text[i]);
        int advance = 0, bearing = 0, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&f.info, ch, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&f.info, ch, f.scale, f.scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0 && pen + x0 >= 0 && pen + x0 + w <= mask.cols && baselineY + y0 >= 0 &&
            baselineY + y0 + h <= mask.rows) {
            cv::Mat glyph(h, w, CV_8U);
            stbtt_MakeCodepointBitmap(&f.info, glyph.data, w, h, static_cast<int>(glyph.step), f.scale, f.scale, ch);
            cv::Mat target = mask(cv::Rect(pen + x0, baselineY + y0, w, h));
            cv::max(target, glyph, target);
        }
        pen += static_cast<int>(std::lround(advance * f.scale));
        if (i + 1 < text.size())
            pen += static_cast<int>(std::lround(
                stbtt_GetCodepointKernAdvance(&f.info, ch, static_cast<unsigned char>(text[i + 1])) * f.scale));
    }
    return mask;
}

void blend(cv::Mat& image, const cv::Mat& mask, cv::Point origin, cv::Scalar colour) {
    for (int y = 0; y < mask.rows; ++y) {
        const int iy = origin.y + y;
        if (iy < 0 || iy >= image.rows) continue;
        for (int x = 0; x < mask.cols; ++x) {
            const int ix = origin.x + x;
            const int a = mask.at<uchar>(y, x);
            if (ix < 0 || ix >= image.cols || a == 0) continue;
            auto& p = image.at<cv::Vec3b>(iy, ix);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uchar>((p[c] * (255 - a) + static_cast<int>(colour[c]) * a + 127) / 255);
        }
    }
}

}  // namespace

sb::Result<Font> Font::loadDefault() { return load(kDefaultFont); }

sb::Result<Font> Font::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return sb::makeError("font '" + file.string() + "' cannot be read; install fonts-dejavu-core");
    Font font;
    font.m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font.m_offset = stbtt_GetFontOffsetForIndex(font.m_data.data(), 0);
    Face f;
    if (font.m_offset < 0 || !openFace(font.m_data, font.m_offset, 10, f))
        return sb::makeError("font '" + file.string() + "' is not a TrueType font; reinstall fonts-dejavu-core");
    return font;
}

float Font::width(std::string_view text, float px) const {
    Face f;
    if (!openFace(m_data, m_offset, px, f)) return 0;
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        const int ch = static_cast<unsigned char>(text[i]);
        stbtt_GetCodepointHMetrics(&f.info, ch, &advance, &bearing);
        w += advance * f.scale;
        if (i + 1 < text.size())
            w += stbtt_GetCodepointKernAdvance(&f.info, ch, static_cast<unsigned char>(text[i + 1])) * f.scale;
    }
    return w;
}

float Font::fit(std::string_view text, float px, float maxWidth) const {
    const float w = width(text, px);
    return w <= maxWidth || w <= 0 ? px : px * maxWidth / w;
}

void Font::drawCentred(cv::Mat& image, std::string_view text, cv::Point2f centre, float px, cv::Scalar colour,
                       int outline, cv::Scalar outlineColour) const {
    Face f;
    if (text.empty() || !openFace(m_data, m_offset, px, f)) return;
    int baseline = 0;
    const int pad = outline + 1;
    cv::Mat mask = coverage(f, text, baseline, pad);
    // Capital letters sit between the baseline and about 0.72 of the ascent above it.
    const float capHeight = f.ascent * f.scale * 0.72f;
    const cv::Point origin(static_cast<int>(std::lround(centre.x - mask.cols / 2.0f)),
                           static_cast<int>(std::lround(centre.y + capHeight / 2 - baseline)));
    if (outline > 0) {
        cv::Mat ring;
        cv::dilate(mask, ring, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * outline + 1, 2 * outline + 1}));
        blend(image, ring, origin, outlineColour);
    }
    blend(image, mask, origin, colour);
}

}  // namespace cards
