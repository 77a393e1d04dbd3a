#pragma once
// The 200 card pictures: one printed layout for all (outline, frame band in the
// kind's colour, art window, number badge, kind symbol, name banner, foot line; the
// measures are tools/cards/README.md's table) around each card's own scene, dense in
// pattern and detail so the scanner finds many features on every card. Everything is
// seeded by the card number: the same program draws the same bytes every time.
// Used by the art and sheets commands and their tests.

#include <array>
#include <filesystem>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/core/Result.h"
#include "tools/cards/ModelView.h"
#include "tools/cards/Text.h"

namespace cards {

// The published layout, in picture pixels (x right, y down).
inline constexpr int kCardWidth = 504;
inline constexpr int kCardHeight = 704;
inline constexpr int kOutline = 4;                                 // dark ring at the edges
inline constexpr int kFrame = 20;                                  // frame band ends here
inline const cv::Rect kArtWindow{20, 20, 464, 576};                // (20, 20)-(483, 595)
inline const cv::Point kBadgeCentre{72, 72};
inline constexpr int kBadgeRadius = 46;
inline const cv::Point kSymbolCentre{432, 72};
inline constexpr int kSymbolRadius = 40;
inline const cv::Rect kBanner{36, 604, 432, 65};                   // (36, 604)-(467, 668)
inline const cv::Rect kFoot{20, 672, 464, 28};                     // (20, 672)-(483, 699)
inline const cv::Scalar kInk{46, 30, 30};                          // BGR of RGB (30, 30, 46)
inline constexpr int kThumbWidth = 160;
inline constexpr int kThumbHeight = 224;

// What the drawings are made from: the font and the run's models.
struct ArtSources {
    Font font;
    std::vector<ModelView> characters;  // ListCharacterEnum order
    std::vector<ModelView> gadgets;     // gadget id - 1
};

// Reads the font and the character and gadget prefabs below `contentRoot` (the
// game's content/ folder); an error names what is missing.
sb::Result<ArtSources> loadArtSources(const std::filesystem::path& contentRoot);

// Card `number` (0..199), BGR, kCardWidth x kCardHeight.
cv::Mat drawCard(int number, const ArtSources& sources);
cv::Mat thumbnail(const cv::Mat& card);

// The picture as PNG bytes, the way every command writes them.
std::vector<unsigned char> encodePng(const cv::Mat& image);
// Writes the bytes, or the picture as PNG; an error names the file.
sb::Result<void> writeFile(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);
sb::Result<void> writePng(const std::filesystem::path& file, const cv::Mat& image);

// "card_007.png"
std::string cardFileName(int number);

// Writes OUTDIR/card_NNN.png for all 200 and OUTDIR/thumbs/card_NNN.png; an error names the file.
sb::Result<void> writeArt(const std::filesystem::path& outDir, const ArtSources& sources);

}  // namespace cards
