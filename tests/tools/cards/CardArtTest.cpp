// The card pictures the build made (BUILD/cards): their number and size, the printed
// layout where tools/cards/README.md puts it, that no two look alike, and that drawing
// them again gives the same bytes.
#include "tools/cards/CardArt.h"

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace cards {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltPictures = SB_CARDS_DIR;

std::vector<unsigned char> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 64-bit perceptual hash of a picture: signs of its lowest 8x8 frequencies (the
// constant one left out) against their median, taken in grey.
uint64_t perceptualHash(const cv::Mat& picture) {
    cv::Mat grey, small, freq;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, small, {32, 32}, 0, 0, cv::INTER_AREA);
    small.convertTo(small, CV_32F);
    cv::dct(small, freq);
    std::vector<float> low;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x || y) low.push_back(freq.at<float>(y, x));
    std::vector<float> sorted = low;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float median = sorted[sorted.size() / 2];
    uint64_t hash = 0;
    for (size_t i = 0; i < low.size(); ++i)
        if (low[i] > median) hash |= uint64_t{1} << i;
    return hash;
}

class CardArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int n = 0; n < 200; ++n) s_pictures.push_back(cv::imread((kBuiltPictures / cardFileName(n)).string(), cv::IMREAD_UNCHANGED));
    }
    static void TearDownTestSuite() { s_pictures.clear(); }
    static inline std::vector<cv::Mat> s_pictures;
};

TEST_F(CardArt, TwoHundredPicturesAndThumbnailsOfThePublishedSize) {
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        const cv::Mat& p = s_pictures[static_cast<size_t>(n)];
        ASSERT_FALSE(p.empty()) << "missing " << cardFileName(n);
        EXPECT_EQ(p.cols, 504);
        EXPECT_EQ(p.rows, 704);
        EXPECT_EQ(p.channels(), 3);
        const cv::Mat thumb = cv::imread((kBuiltPictures / "thumbs" / cardFileName(n)).string());
        ASSERT_FALSE(thumb.empty());
        EXPECT_EQ(thumb.cols, 160);
        EXPECT_EQ(thumb.rows, 224);
    }
    EXPECT_FALSE(fs::exists(kBuiltPictures / cardFileName(200)));
}

// Points of the printed layout (README's table) and the colour each card has there.
TEST_F(CardArt, EveryCardCarriesTheLayoutWhereTheReadmePutsIt) {
    const cv::Vec3b ink(46, 30, 30), white(255, 255, 255), cream(220, 246, 255);
    struct Spot {
        const char* what;
        cv::Point at;
        cv::Vec3b colour;
    };
    std::vector<Spot> spots = {
        {"badge ring", {72, 28}, ink},         {"badge face", {72, 100}, white},  {"symbol ring", {432, 32}, ink},
        {"banner border", {37, 636}, ink},     {"banner face", {46, 636}, cream}, {"banner face right", {458, 636}, cream},
        {"art window edge", {20, 300}, ink},   {"art window edge", {300, 595}, ink},
    };
    // The outline ring, the outer corners included.
    for (int i = 0; i < 4; ++i)
        for (cv::Point p : {cv::Point(i, i), cv::Point(503 - i, i), cv::Point(503 - i, 703 - i), cv::Point(i, 703 - i),
                            cv::Point(i, 352), cv::Point(503 - i, 352), cv::Point(252, i), cv::Point(252, 703 - i)})
            spots.push_back({"outline", p, ink});
    for (int n = 0; n < 200; ++n) {
        const cv::Mat& p = s_pictures[static_cast<size_t>(n)];
        ASSERT_FALSE(p.empty());
        for (const Spot& s : spots) {
            const cv::Vec3b c = p.at<cv::Vec3b>(s.at);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(c[ch], s.colour[ch], 24) << "card " << n << ": " << s.what << " at " << s.at;
        }
        // Just inside the outline the frame begins: not ink any more.
        EXPECT_GT(cv::norm(cv::Vec3d(p.at<cv::Vec3b>(352, 6)) - cv::Vec3d(ink)), 60) << "card " << n;
    }
}

// No two pictures alike, even in grey: the art windows' perceptual hashes differ in
// many bits (near-copies differ in few), and the whole pictures in some.
TEST_F(CardArt, NoTwoPicturesLookAlike) {
    std::vector<uint64_t> art, whole;
    for (const cv::Mat& p : s_pictures) {
        ASSERT_FALSE(p.empty());
        art.push_back(perceptualHash(p(kArtWindow)));
        whole.push_back(perceptualHash(p));
    }
    int closest = 64, wholeClosest = 64;
    std::pair<int, int> pair;
    for (size_t a = 0; a < art.size(); ++a)
        for (size_t b = a + 1; b < art.size(); ++b) {
            const int d = static_cast<int>(std::bitset<64>(art[a] ^ art[b]).count());
            if (d < closest) closest = d, pair = {static_cast<int>(a), static_cast<int>(b)};
            wholeClosest = std::min(wholeClosest, static_cast<int>(std::bitset<64>(whole[a] ^ whole[b]).count()));
        }
    EXPECT_GE(closest, 8) << "cards " << pair.first << " and " << pair.second;
    EXPECT_GE(wholeClosest, 4);
}

// The build's pictures are what this code draws, byte for byte, in this process: the
// drawing depends on nothing but the card number and the models.
TEST(CardArtDrawing, DrawsTheSameBytesAsTheBuild) {
    auto sources = loadArtSources(SB_CONTENT_DIR);
    ASSERT_TRUE(sources) << sources.error().message;
    for (int n : {0, 47, 119, 120, 171, 176, 199}) {
        SCOPED_TRACE(n);
        const cv::Mat card = drawCard(n, *sources);
        EXPECT_EQ(encodePng(card), fileBytes(kBuiltPictures / cardFileName(n)));
        EXPECT_EQ(encodePng(thumbnail(card)), fileBytes(kBuiltPictures / "thumbs" / cardFileName(n)));
    }
}

}  // namespace
}  // namespace cards
