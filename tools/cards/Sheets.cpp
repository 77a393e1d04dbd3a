#include "tools/cards/Sheets.h"

#include <cstdio>
#include <string>

#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include "game/data/GameEnums.h"
#include "tools/cards/CardArt.h"

namespace cards {

namespace fs = std::filesystem;

namespace {
constexpr int kBlockLeft = (kPageWidth - kCardsAcross * kPrintedCardWidth) / 2;
const cv::Scalar kMark(40, 40, 40);
}  // namespace

std::vector<unsigned char> printablePng(const cv::Mat& page) {
    std::vector<unsigned char> png = encodePng(page);
    constexpr uint32_t kPixelsPerMetre = 11811;  // 300 dpi
    std::vector<unsigned char> chunk;
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<unsigned char>(v >> shift));
    };
    put32(9);
    for (char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<unsigned char>(c));
    put32(kPixelsPerMetre);
    put32(kPixelsPerMetre);
    chunk.push_back(1);  // the unit is the metre
    put32(static_cast<uint32_t>(crc32(0, chunk.data() + 4, 13)));
    // The signature (8 bytes) and the header chunk (4 + 4 + 13 + 4) come first.
    constexpr size_t kAfterHeader = 8 + 25;
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}

int pageCount() { return (game::kCardCount + kCardsPerPage - 1) / kCardsPerPage; }

cv::Rect cardSlot(int slot) {
    return {kBlockLeft + (slot % kCardsAcross) * kPrintedCardWidth, kBlockTop + (slot / kCardsAcross) * kPrintedCardHeight,
            kPrintedCardWidth, kPrintedCardHeight};
}

std::string pageFileName(int page) {
    char name[32];
    std::snprintf(name, sizeof name, "page_%02d.png", page + 1);
    return name;
}

cv::Mat drawPage(int page, const std::function<cv::Mat(int)>& card, const Font& font) {
    cv::Mat sheet(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    const int first = page * kCardsPerPage;
    const int count = std::min(kCardsPerPage, game::kCardCount - first);
    for (int slot = 0; slot < count; ++slot) {
        cv::Mat printed;
        cv::resize(card(first + slot), printed, {kPrintedCardWidth, kPrintedCardHeight}, 0, 0, cv::INTER_CUBIC);
        printed.copyTo(sheet(cardSlot(slot)));
    }
    // Cut marks: every card edge carried out into the margins, clear of the cards.
    const int rows = (count + kCardsAcross - 1) / kCardsAcross;
    const int cols = count < kCardsAcross ? count : kCardsAcross;
    const int left = cardSlot(0).x, top = cardSlot(0).y;
    const int right = left + cols * kPrintedCardWidth, bottom = top + rows * kPrintedCardHeight;
    for (int c = 0; c <= cols; ++c) {
        const int x = left + c * kPrintedCardWidth - (c == cols ? 1 : 0);
        cv::line(sheet, {x, top - kMarkGap - kMarkLength}, {x, top - kMarkGap}, kMark, 3);
        cv::line(sheet, {x, bottom + kMarkGap}, {x, bottom + kMarkGap + kMarkLength}, kMark, 3);
    }
    for (int r = 0; r <= rows; ++r) {
        const int y = top + r * kPrintedCardHeight - (r == rows ? 1 : 0);
        cv::line(sheet, {left - kMarkGap - kMarkLength, y}, {left - kMarkGap, y}, kMark, 3);
        cv::line(sheet, {right + kMarkGap, y}, {right + kMarkGap + kMarkLength, y}, kMark, 3);
    }
    const std::string label = "page " + std::to_string(page + 1) + " / " + std::to_string(pageCount());
    // Always under a full page's block, between its bottom cut marks, wherever the cards end.
    const int fullBottom = kBlockTop + kCardsDown * kPrintedCardHeight;
    font.drawCentred(sheet, label, {kPageWidth / 2.0f, static_cast<float>(fullBottom + kMarkGap + kMarkLength / 2)}, 48, kMark);
    return sheet;
}

sb::Result<void> writeSheets(const fs::path& outDir, const std::function<cv::Mat(int)>& card, const Font& font) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) return sb::makeError("cannot create '" + outDir.string() + "': " + ec.message());
    for (int page = 0; page < pageCount(); ++page) {
        if (auto r = writeFile(outDir / pageFileName(page), printablePng(drawPage(page, card, font))); !r) return r;
    }
    return {};
}

}  // namespace cards
