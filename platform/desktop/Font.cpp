/*
 * Turns a TrueType file into glyph images and places text with them. Font::load checks the file
 * and keeps its bytes; face bakes a size on first request, packing the glyphs of kRanges into one
 * atlas, and caches the result by pixel size. layoutText decodes UTF-8 one code point at a time,
 * looks each up in a face and emits quads whose texture coordinates point into that face's atlas,
 * so quads must be drawn with the atlas of the same face.
 */
#include "platform/desktop/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace sb::desktop {

namespace {

struct Range {
    char32_t first;
    int count;
};
// Printable ASCII, Latin-1, Latin Extended-A, dashes/quotes/bullet/ellipsis, euro.
constexpr Range kRanges[] = {{0x20, 95}, {0xA0, 96}, {0x100, 128}, {0x2013, 2}, {0x2018, 8}, {0x2022, 1},
                             {0x2026, 1}, {0x20AC, 1}};

// stb_truetype trusts its input; check the table directory first so a damaged or
// foreign file is an error rather than a read past its end.
bool plausibleTrueType(const std::vector<unsigned char>& d) {
    // Big-endian readers, as TrueType stores its numbers: bytes 00 0C read as 12. They index
    // unchecked, so each use below follows a size test that covers its bytes.
    auto be16 = [&](size_t at) { return uint32_t(d[at]) << 8 | d[at + 1]; };
    auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    if (d.size() < 12) return false;
    const uint32_t tag = be32(0);
    if (tag != 0x00010000 && tag != 0x74727565 /* true */ && tag != 0x4F54544F /* OTTO */) return false;
    const size_t tables = be16(4);
    if (tables == 0 || d.size() < 12 + 16 * tables) return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        // 64-bit values keep a large offset plus length from wrapping at 2^32 and appearing to
        // fit.
        const uint64_t offset = be32(entry + 8), length = be32(entry + 12);
        if (offset + length > d.size()) return false;
    }
    return true;
}

}  // namespace

const BakedGlyph& FontFace::glyph(char32_t cp) const {
    auto it = m_glyphs.find(cp);
    if (it != m_glyphs.end()) return it->second;
    // '?' lies in the first baked range, so at() finds it in a face made by Font::face.
    return m_glyphs.at(U'?');
}

Result<std::unique_ptr<Font>> Font::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{"cannot read the font file " + file.string() + " (install fonts-dejavu-core)"};
    std::unique_ptr<Font> font(new Font());
    font->m_ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (!plausibleTrueType(font->m_ttf) || !stbtt_InitFont(&info, font->m_ttf.data(), stbtt_GetFontOffsetForIndex(font->m_ttf.data(), 0)))
        return Error{"the font file " + file.string() + " is not a TrueType font"};
    return font;
}

Result<std::unique_ptr<Font>> Font::loadDefault() {
    // Bold: thick strokes stay readable small, on coloured buttons and for new readers.
    return load(std::filesystem::path(SB_DEJAVU_FONT_DIR) / "DejaVuSans-Bold.ttf");
}

const FontFace& Font::face(int pixelSize) {
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    auto& slot = m_faces[pixelSize];
    if (slot) return *slot;

    auto face = std::make_unique<FontFace>();
    face->m_pixelSize = pixelSize;
    stbtt_fontinfo info;
    stbtt_InitFont(&info, m_ttf.data(), stbtt_GetFontOffsetForIndex(m_ttf.data(), 0));
    const float scale = stbtt_ScaleForPixelHeight(&info, float(pixelSize));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    face->m_ascent = float(ascent) * scale;
    // Descent is negative below the baseline, so subtracting it adds height: ascent 900, descent
    // -200 and gap 50 make 1150 font units before scaling.
    face->m_lineHeight = float(ascent - descent + lineGap) * scale;

    constexpr size_t kRangeCount = std::size(kRanges);
    std::vector<std::vector<stbtt_packedchar>> packed(kRangeCount);
    std::vector<stbtt_pack_range> ranges(kRangeCount);
    // Grow the atlas until every glyph fits (a few hundred glyphs).
    for (int side = 256;; side *= 2) {
        face->m_atlasWidth = face->m_atlasHeight = side;
        face->m_atlas.assign(size_t(side) * size_t(side), 0);
        stbtt_pack_context pc;
        // Stride 0 means tightly packed rows, and the 1-pixel padding keeps a neighbour's edge out
        // of filtered samples.
        stbtt_PackBegin(&pc, face->m_atlas.data(), side, side, 0, 1, nullptr);
        for (size_t i = 0; i < kRangeCount; ++i) {
            packed[i].assign(size_t(kRanges[i].count), stbtt_packedchar{});
            ranges[i] = {};
            ranges[i].font_size = float(pixelSize);
            ranges[i].first_unicode_codepoint_in_range = int(kRanges[i].first);
            ranges[i].num_chars = kRanges[i].count;
            ranges[i].chardata_for_range = packed[i].data();
        }
        const int ok = stbtt_PackFontRanges(&pc, m_ttf.data(), 0, ranges.data(), int(kRangeCount));
        stbtt_PackEnd(&pc);
        // Tries sides of 256, 512, 1024 and 2048, then 4096, where the loop ends whether or not
        // everything fitted.
        if (ok || side >= 4096) break;
    }
    const float invW = 1.0f / float(face->m_atlasWidth), invH = 1.0f / float(face->m_atlasHeight);
    for (size_t i = 0; i < kRangeCount; ++i)
        for (int c = 0; c < kRanges[i].count; ++c) {
            const stbtt_packedchar& p = packed[i][size_t(c)];
            BakedGlyph g;
            // stb's offsets have y down from the baseline; ours have y up.
            g.min = {p.xoff, -p.yoff2};
            // The flip swaps top and bottom: yoff -10 and yoff2 2 give max.y 10 and min.y -2.
            g.max = {p.xoff2, -p.yoff};
            g.uvMin = {float(p.x0) * invW, float(p.y0) * invH};
            g.uvMax = {float(p.x1) * invW, float(p.y1) * invH};
            g.advance = p.xadvance;
            face->m_glyphs[kRanges[i].first + char32_t(c)] = g;
        }
    slot = std::move(face);
    return *slot;
}

// The lead byte's high bits give the number of continuation bytes, each of which adds six bits: C3
// A9 starts with 3, then 3 << 6 | 0x29 gives 0xE9.
char32_t decodeNextUtf8(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    char32_t cp = b;
    if (b < 0x80) extra = 0;
    else if ((b >> 5) == 0x6) extra = 1, cp = b & 0x1F;
    else if ((b >> 4) == 0xE) extra = 2, cp = b & 0x0F;
    else if ((b >> 3) == 0x1E) extra = 3, cp = b & 0x07;
    else {
        ++i;
        return 0xFFFD;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // is malformed and the loop does not read past it.
    bool good = i + extra < s.size();
    for (size_t k = 1; good && k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 0x2) good = false;
        else cp = (cp << 6) | (c & 0x3F);
    }
    if (!good) {
        // Skips one byte only, so a good character after a broken lead survives: C3 41 gives
        // U+FFFD, then 'A'.
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) out.push_back(decodeNextUtf8(s, i));
    return out;
}

void layoutText(const FontFace& face, std::string_view text, float boxWidth, UiAlignment alignment, TextLayout& out) {
    out.quads.clear();
    out.lineWidths.clear();
    out.width = 0;
    size_t lineStart = 0;  // first quad of the current line
    float pen = 0;
    float baseline = -face.ascent();
    // A line's width is known only at its end, so its quads are placed from x = 0 and shifted
    // here. In a 100-pixel box, a 60-pixel line moves by 20 for Center and 40 for Right; a centred
    // 120-pixel line moves by -10.
    auto endLine = [&] {
        const float w = pen;
        const float shift = alignment == UiAlignment::Left ? 0.0f
                            : alignment == UiAlignment::Right ? boxWidth - w
                                                              : 0.5f * (boxWidth - w);
        for (size_t q = lineStart; q < out.quads.size(); ++q) {
            out.quads[q].min.x += shift;
            out.quads[q].max.x += shift;
        }
        out.lineWidths.push_back(w);
        out.width = std::max(out.width, w);
        lineStart = out.quads.size();
        pen = 0;
        baseline -= face.lineHeight();
    };
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = decodeNextUtf8(text, i);
        if (cp == U'\n') {
            endLine();
            continue;
        }
        if (cp == U'\r') continue;
        const BakedGlyph& g = face.glyph(cp);
        if (g.max.x > g.min.x && g.max.y > g.min.y)
            out.quads.push_back({{pen + g.min.x, baseline + g.min.y}, {pen + g.max.x, baseline + g.max.y}, g.uvMin, g.uvMax});
        // The pen moves even when no quad was added, which is how spaces take up room.
        pen += g.advance;
    }
    // The last line has no '\n' to close it, so empty text still yields one line of width 0 and
    // full line height.
    endLine();
    out.height = float(out.lineWidths.size()) * face.lineHeight();
}

}  // namespace sb::desktop
