#pragma once
// The printable pages: A4 portrait at 300 dpi, nine cards each at their printed size
// (63 x 88 mm), edge to edge so one cut serves two cards, cut marks in the margins
// and the page number under the block (tools/cards/README.md has the measures).
// Used by the sheets command and its tests.

#include <filesystem>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/core/Result.h"
#include "tools/cards/Text.h"

namespace cards {

inline constexpr int kPageWidth = 2480;   // 210 mm at 300 dpi
inline constexpr int kPageHeight = 3508;  // 297 mm
inline constexpr int kPrintedCardWidth = 744;   // 63 mm
inline constexpr int kPrintedCardHeight = 1039; // 88 mm
inline constexpr int kCardsAcross = 3;
inline constexpr int kCardsDown = 3;
inline constexpr int kCardsPerPage = kCardsAcross * kCardsDown;
inline constexpr int kBlockTop = 150;
inline constexpr int kMarkLength = 100;
inline constexpr int kMarkGap = 20;

// Pages needed for all cards.
int pageCount();
// Where slot `slot` (0..8, row by row) of a page puts its card, in page pixels.
cv::Rect cardSlot(int slot);
// "page_01.png"
std::string pageFileName(int page);

// PNG bytes of a page that tell printers its size: a pHYs chunk of 300 dpi (11811
// pixels per metre) right after the header, so "100 %" prints A4 and 63 x 88 mm cards.
std::vector<unsigned char> printablePng(const cv::Mat& page);

// Page `page` (0-based), BGR; `card(n)` gives the picture of card n.
cv::Mat drawPage(int page, const std::function<cv::Mat(int)>& card, const Font& font);

// Writes every page into `outDir`; an error names the file.
sb::Result<void> writeSheets(const std::filesystem::path& outDir, const std::function<cv::Mat(int)>& card, const Font& font);

}  // namespace cards
