/*
 * Tests font loading, glyph baking per pixel size, text layout and UTF-8 decoding. The layout
 * tests take a face from the default font, run layoutText into the fixture's layout and compare
 * its quads with positions worked out from the face's own metrics, so they hold for whatever font
 * gets loaded. The decoder is tested alone, without a font.
 */
#include "platform/desktop/Font.h"

#include <gtest/gtest.h>

namespace sb::desktop {
namespace {

struct FontTest : ::testing::Test {
    // A skip in SetUp also skips the test body, so the bodies can use font without a null check.
    void SetUp() override {
        auto f = Font::loadDefault();
        if (!f) GTEST_SKIP() << f.error().message;
        font = std::move(*f);
    }
    std::unique_ptr<Font> font;
    TextLayout layout;
};

TEST_F(FontTest, MissingOrDamagedFontFilesAreErrorsNamingTheFile) {
    auto missing = Font::load("/nonexistent/Nope.ttf");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/Nope.ttf"), std::string::npos);
    auto notAFont = Font::load("/etc/hostname");
    ASSERT_FALSE(notAFont);
    EXPECT_NE(notAFont.error().message.find("not a TrueType font"), std::string::npos);
}

TEST_F(FontTest, FacesScaleWithPixelSizeAndAreClamped) {
    const FontFace& small = font->face(20);
    const FontFace& big = font->face(40);
    EXPECT_NEAR(big.lineHeight() / small.lineHeight(), 2.0f, 0.1f);
    EXPECT_NEAR(big.glyph(U'W').advance / small.glyph(U'W').advance, 2.0f, 0.15f);
    // Compares addresses: asking for the same size again must return the same face, and the
    // reference must have survived the baking of other sizes.
    EXPECT_EQ(&font->face(20), &small);  // baked once
    EXPECT_EQ(font->face(1).pixelSize(), Font::kMinPixelSize);
    EXPECT_EQ(font->face(5000).pixelSize(), Font::kMaxPixelSize);
    // The largest face still holds every glyph (the atlas grew to fit).
    const FontFace& largest = font->face(Font::kMaxPixelSize);
    const BakedGlyph& g = largest.glyph(U'\u017E');  // z with caron, the last of Latin Extended-A
    // A uv rectangle with some width shows that the glyph got a place in the atlas.
    EXPECT_GT(g.uvMax.x, g.uvMin.x);
    EXPECT_GT(g.max.y - g.min.y, 40.0f);
}

TEST_F(FontTest, LinesBreakAtNewlinesAndStackDownwards) {
    const FontFace& face = font->face(24);
    layoutText(face, "Hi\nthere", 0, UiAlignment::Left, layout);
    ASSERT_EQ(layout.lineWidths.size(), 2u);
    // Two letters and five letters make seven quads; the newline adds none.
    EXPECT_EQ(layout.quads.size(), 7u);
    EXPECT_FLOAT_EQ(layout.height, 2 * face.lineHeight());
    // 'H' sits on the first baseline, 't' on the second, one line lower.
    const float firstBaseline = -face.ascent();
    EXPECT_NEAR(layout.quads[0].min.y, firstBaseline + face.glyph(U'H').min.y, 1e-3);
    // Quad 2 is the 't', as 'H' and 'i' take 0 and 1. y grows upwards, so the next line is reached
    // by subtracting the line height.
    EXPECT_NEAR(layout.quads[2].min.y, firstBaseline - face.lineHeight() + face.glyph(U't').min.y, 1e-3);
    EXPECT_GT(layout.lineWidths[1], layout.lineWidths[0]);
    EXPECT_FLOAT_EQ(layout.width, layout.lineWidths[1]);
}

TEST_F(FontTest, AlignmentPlacesEachLineInTheBox) {
    const FontFace& face = font->face(24);
    const float box = 300;
    struct Case {
        UiAlignment alignment;
        float expectedStart;  // pen position where the line starts
    };
    layoutText(face, "MMM", box, UiAlignment::Left, layout);
    // The line width is measured once and then used to work out the starts. A width of 60 in the
    // box of 300 would give 0, 120 and 240.
    const float w = layout.lineWidths[0];
    for (const Case& c : {Case{UiAlignment::Left, 0}, Case{UiAlignment::Center, (box - w) / 2},
                          Case{UiAlignment::Right, box - w}}) {
        layoutText(face, "MMM", box, c.alignment, layout);
        // A quad's left edge is the pen position plus the glyph's own offset, so that offset is
        // part of the expected value.
        EXPECT_NEAR(layout.quads[0].min.x, c.expectedStart + face.glyph(U'M').min.x, 1e-3) << int(c.alignment);
    }
}

TEST_F(FontTest, SpacesAdvanceWithoutQuadsAndUnknownCharactersShowAsQuestionMarks) {
    const FontFace& face = font->face(24);
    layoutText(face, "a b", 0, UiAlignment::Left, layout);
    ASSERT_EQ(layout.quads.size(), 2u);
    // The left edges differ by the advances of 'a' and the space, corrected by the offsets of the
    // two letters from their pen positions.
    EXPECT_NEAR(layout.quads[1].min.x - layout.quads[0].min.x,
                face.glyph(U'a').advance + face.glyph(U' ').advance + face.glyph(U'b').min.x - face.glyph(U'a').min.x,
                1e-3);
    layoutText(face, "\xE4\xBD\xA0", 0, UiAlignment::Left, layout);  // a CJK character, not baked
    ASSERT_EQ(layout.quads.size(), 1u);
    // Equal uvMin means that the quad shows the same atlas cell as '?'.
    EXPECT_EQ(layout.quads[0].uvMin, face.glyph(U'?').uvMin);
    EXPECT_TRUE(face.hasGlyph(U'\u00E9'));
}

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    // A broken sequence gives one U+FFFD and decoding goes on at the byte that broke it. So in E2
    // 28 A1 the 28 survives as '(' and the stray A1 gives a second U+FFFD. The literal "\xFF" "a"
    // is split because the hex escape would otherwise swallow the 'a'.
    const std::pair<std::string, std::u32string> cases[] = {
        {"abc", U"abc"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x80\xA6", U"\u2026"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"\uFFFD"},                    // cut short at the end
        {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},     // bad continuation byte
        {"\xFF" "a", U"\uFFFD" "a"},            // never a lead byte
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decodeUtf8(in), out) << in;
}

}  // namespace
}  // namespace sb::desktop
