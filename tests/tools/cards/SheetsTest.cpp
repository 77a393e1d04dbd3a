// The printable pages the build made (BUILD/cards/sheets): A4 at 300 dpi, nine cards
// to a page at 63 x 88 mm, every card once and in order, cut marks clear of the cards.
#include "tools/cards/Sheets.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include "tools/cards/CardArt.h"

namespace cards {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltCards = SB_CARDS_DIR;

cv::Mat small(const cv::Mat& picture) {
    cv::Mat s;
    cv::resize(picture, s, {63, 88}, 0, 0, cv::INTER_AREA);
    return s;
}

// Where the README's page layout puts slot `slot`: row by row, 744 x 1039 px each, the
// block of three centred across the 2480 px page ((2480 - 3 * 744) / 2 = 124), from y 150.
cv::Rect slotOnPage(int slot) { return {124 + (slot % 3) * 744, 150 + (slot / 3) * 1039, 744, 1039}; }

bool dark(const cv::Mat& page, cv::Point p) { return cv::norm(cv::Vec3d(page.at<cv::Vec3b>(p))) < 120; }
bool blank(const cv::Mat& page, cv::Point p) { return page.at<cv::Vec3b>(p) == cv::Vec3b(255, 255, 255); }

TEST(Sheets, EveryCardOnceInOrderAtItsPrintedSize) {
    std::vector<cv::Mat> cards;
    for (int n = 0; n < 200; ++n) {
        const cv::Mat picture = cv::imread((kBuiltCards / cardFileName(n)).string());
        ASSERT_FALSE(picture.empty()) << n;
        cards.push_back(small(picture));
    }
    std::vector<int> seen(200, 0);
    int pages = 0;
    for (; fs::exists(kBuiltCards / "sheets" / pageFileName(pages)); ++pages) {
        SCOPED_TRACE(pageFileName(pages));
        const cv::Mat page = cv::imread((kBuiltCards / "sheets" / pageFileName(pages)).string());
        ASSERT_EQ(page.cols, 2480);
        ASSERT_EQ(page.rows, 3508);
        for (int slot = 0; slot < 9; ++slot) {
            // 63 x 88 mm at 300 dpi.
            const cv::Mat printed = page(slotOnPage(slot));
            if (cv::mean(printed)[0] > 254.5) continue;  // an empty slot of the last page
            // Which card is it? The nearest of all 200, and clearly nearer than the next.
            const cv::Mat seenSmall = small(printed);
            std::vector<std::pair<double, int>> distances;
            for (int n = 0; n < 200; ++n) distances.emplace_back(cv::norm(seenSmall, cards[static_cast<size_t>(n)], cv::NORM_L1), n);
            std::sort(distances.begin(), distances.end());
            const int expected = pages * 9 + slot;
            EXPECT_EQ(distances[0].second, expected) << "slot " << slot;
            EXPECT_LT(distances[0].first * 3, distances[1].first) << "slot " << slot;
            ++seen[static_cast<size_t>(distances[0].second)];
        }
    }
    EXPECT_EQ(pages, 23);
    for (int n = 0; n < 200; ++n) EXPECT_EQ(seen[static_cast<size_t>(n)], 1) << "card " << n;
}

// Printers read the page's size from its resolution: 300 dpi is 11811 pixels per metre,
// in a pHYs chunk (checksum included) before the image data.
TEST(Sheets, PagesTellPrintersTheirResolution) {
    std::ifstream in(kBuiltCards / "sheets" / pageFileName(0), std::ios::binary);
    const std::vector<unsigned char> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto be32 = [&](size_t at) {
        return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) | (uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    bool found = false;
    for (size_t at = 8; at + 12 <= png.size() && !found;) {  // walk the chunks after the signature
        const uint32_t length = be32(at);
        const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
        ASSERT_NE(type, "IDAT") << "no resolution before the image data";
        if (type == "pHYs") {
            ASSERT_EQ(length, 9u);
            EXPECT_EQ(be32(at + 8), 11811u);
            EXPECT_EQ(be32(at + 12), 11811u);
            EXPECT_EQ(png[at + 16], 1);  // metres
            EXPECT_EQ(be32(at + 17), static_cast<uint32_t>(crc32(0, png.data() + at + 4, 13)));
            found = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(found);
}

TEST(Sheets, CutMarksInTheMarginsStopShortOfTheCards) {
    const cv::Mat page = cv::imread((kBuiltCards / "sheets" / pageFileName(0)).string());
    ASSERT_FALSE(page.empty());
    const cv::Rect first = slotOnPage(0), last = slotOnPage(8);
    const int right = last.x + last.width - 1, bottom = last.y + last.height - 1;
    for (int x : {first.x, first.x + first.width, first.x + 2 * first.width, right}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(dark(page, {x, first.y - 70}));    // above the block
        EXPECT_TRUE(blank(page, {x, first.y - 10}));   // the gap before the cards
        EXPECT_TRUE(dark(page, {x, bottom + 70}));     // below it
        EXPECT_TRUE(blank(page, {x, bottom + 10}));
    }
    for (int y : {first.y, first.y + first.height, bottom}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(dark(page, {first.x - 70, y}));
        EXPECT_TRUE(blank(page, {first.x - 10, y}));
        EXPECT_TRUE(dark(page, {right + 70, y}));
        EXPECT_TRUE(blank(page, {right + 10, y}));
    }
    // Marks stay within the printable page: the page's own edges are blank.
    EXPECT_TRUE(blank(page, {0, first.y}));
    EXPECT_TRUE(blank(page, {first.x, 0}));
}

TEST(Sheets, TheLastPageHoldsTheLastTwoCardsAndMarksOnlyThem) {
    const cv::Mat page = cv::imread((kBuiltCards / "sheets" / pageFileName(22)).string());
    ASSERT_FALSE(page.empty());
    EXPECT_LT(cv::mean(page(slotOnPage(1)))[0], 250);
    for (int slot = 2; slot < 9; ++slot) EXPECT_GT(cv::mean(page(slotOnPage(slot)))[0], 254.5) << slot;
    const cv::Rect second = slotOnPage(1);
    EXPECT_TRUE(dark(page, {second.x + second.width - 1, second.y - 70}));
    EXPECT_TRUE(blank(page, {slotOnPage(2).x + slotOnPage(2).width - 1, second.y - 70}));
}

}  // namespace
}  // namespace cards
