#pragma once
// Text for the UI: a TrueType font (DejaVu Sans Bold by default) baked with stb_truetype
// into one alpha atlas per pixel size, and the layout of a label's text into glyph
// quads. CPU only; the UI drawing uploads the atlases. Owned by the UI drawing code.
//
// Baked glyphs: printable ASCII, Latin-1 and Latin Extended-A (the game's English,
// Indonesian and Malay texts), typographic dashes, quotes, bullet, ellipsis and the
// euro sign. Any other character is drawn as '?'.
// Layout coordinates are pixels, x right and y up, with (0, 0) at the top-left of
// the text block; each line's baseline is `ascent` below its top.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Result.h"
#include "engine/ui/UiLabel.h"

namespace sb::desktop {

struct BakedGlyph {
    glm::vec2 min{0}, max{0};      // quad relative to the pen on the baseline, pixels, y up
    glm::vec2 uvMin{0}, uvMax{0};  // in the atlas, 0..1, v down from the atlas's first row
    float advance = 0;             // pen movement, pixels
};

// One font at one pixel size: metrics, glyphs and the atlas they were baked into.
class FontFace {
public:
    int pixelSize() const { return m_pixelSize; }
    float ascent() const { return m_ascent; }        // pixels above the baseline
    float lineHeight() const { return m_lineHeight; }  // baseline to baseline
    int atlasWidth() const { return m_atlasWidth; }
    int atlasHeight() const { return m_atlasHeight; }
    const std::vector<uint8_t>& atlas() const { return m_atlas; }  // alpha, rows top first
    // The glyph of a code point, or of '?' for one that was not baked.
    const BakedGlyph& glyph(char32_t codePoint) const;
    bool hasGlyph(char32_t codePoint) const { return m_glyphs.contains(codePoint); }

private:
    friend class Font;
    int m_pixelSize = 0;
    float m_ascent = 0, m_lineHeight = 0;
    int m_atlasWidth = 0, m_atlasHeight = 0;
    std::vector<uint8_t> m_atlas;
    std::map<char32_t, BakedGlyph> m_glyphs;
};

class Font {
public:
    // Reads a .ttf file. Errors name the file.
    static Result<std::unique_ptr<Font>> load(const std::filesystem::path& file);
    // DejaVu Sans Bold from the system's font folder.
    static Result<std::unique_ptr<Font>> loadDefault();

    // The face at `pixelSize` (clamped to 6..160), baked on first use and kept.
    const FontFace& face(int pixelSize);
    // Faces baked so far.
    size_t faceCount() const { return m_faces.size(); }

    static constexpr int kMinPixelSize = 6;
    static constexpr int kMaxPixelSize = 160;

private:
    Font() = default;
    std::vector<unsigned char> m_ttf;
    std::map<int, std::unique_ptr<FontFace>> m_faces;
};

// UTF-8 to code points; a malformed sequence gives U+FFFD and resumes at the next byte.
std::u32string decodeUtf8(std::string_view text);
// The code point starting at byte `i` (< text.size()); moves `i` past it.
char32_t decodeNextUtf8(std::string_view text, size_t& i);

struct GlyphQuad {
    glm::vec2 min{0}, max{0};  // pixels in the text block (see the banner)
    glm::vec2 uvMin{0}, uvMax{0};
};

struct TextLayout {
    std::vector<GlyphQuad> quads;  // visible glyphs only (no quads for spaces)
    std::vector<float> lineWidths;
    float width = 0;   // widest line
    float height = 0;  // lines x line height
};

// Lays `text` out in lines broken at '\n' (no wrapping), each line aligned inside
// a box `boxWidth` wide (a line wider than the box overflows it evenly for Center,
// to the right for Left, to the left for Right). Reuses `out`'s storage.
void layoutText(const FontFace& face, std::string_view text, float boxWidth, UiAlignment alignment, TextLayout& out);

}  // namespace sb::desktop
