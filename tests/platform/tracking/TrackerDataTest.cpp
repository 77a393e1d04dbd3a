// The tracker data file: what is written reads back the same, and a damaged or
// foreign file is refused with an error naming it, whatever part is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/tracking/CardIndexer.h"
#include "platform/tracking/TrackerData.h"
#include "tests/platform/tracking/CardScenes.h"

namespace {

using namespace sb::platform;

// Builds a tracker data set of three drawn cards and checks both directions of its file format.
// The first test sends the set through a real file and compares it field by field, then byte by
// byte after serialising it again. The second starts from one good byte image, spoils a fresh copy
// for each case and expects the parser's error to name the file and the fault. The spoiling is
// done at fixed byte offsets, so a change of the file layout has to be carried into the offsets
// here too.
TrackerData smallSet() {
    std::vector<std::pair<int, cv::Mat>> pictures;
    for (int n : {3, 7, 120}) pictures.emplace_back(n, sb::tracking_test::makeCardPicture(n));
    return indexCards(pictures);
}

// Stores the value lowest byte first: 64 becomes 40 00 00 00 in hex. It overwrites in place and
// never grows the vector, so at + 3 must lie inside it.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST(TrackerData, WhatIsWrittenReadsBackTheSame) {
    const TrackerData data = smallSet();
    ASSERT_EQ(data.cards.size(), 3u);
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() / ("sb-trackerdata-" + std::to_string(::getpid()) + ".trk");
    ASSERT_TRUE(writeTrackerData(data, file));
    auto back = readTrackerData(file);
    // Removed before the first check of the result, so a failed read leaves nothing in the
    // temporary folder.
    std::filesystem::remove(file);
    ASSERT_TRUE(back) << back.error().message;
    ASSERT_EQ(back->cards.size(), data.cards.size());
    for (std::size_t c = 0; c < data.cards.size(); ++c) {
        const CardFeatures &a = data.cards[c], &b = back->cards[c];
        EXPECT_EQ(b.number, a.number);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        // Has to stop the test when it fails, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(b.keypoints.size(), a.keypoints.size());
        EXPECT_GT(b.keypoints.size(), 50u) << "a textured card has features";
        for (std::size_t k = 0; k < a.keypoints.size(); ++k) {
            // Compared exactly, without a tolerance: the file must give back the very same
            // coordinates.
            EXPECT_EQ(b.keypoints[k].x, a.keypoints[k].x);
            EXPECT_EQ(b.keypoints[k].y, a.keypoints[k].y);
            EXPECT_EQ(b.keypoints[k].octave, a.keypoints[k].octave);
        }
        EXPECT_EQ(b.descriptors, a.descriptors);
        EXPECT_EQ(b.thumbnail, a.thumbnail);
        EXPECT_EQ(b.distinctTiles, a.distinctTiles);
    }
    // Also catches a difference in any serialised field that the loop does not compare.
    EXPECT_EQ(serialiseTrackerData(*back), serialiseTrackerData(data));
}

TEST(TrackerData, DamagedOrForeignFilesAreRefusedNamingTheFile) {
    const std::vector<std::uint8_t> good = serialiseTrackerData(smallSet());
    // The undamaged bytes must parse, or the refusals below would prove nothing about the damage.
    ASSERT_TRUE(parseTrackerData(good, "cards.trk"));
    // Offsets: magic 0, version 8, descriptor bytes 12, card count 16, first card at 20
    // (number 20, width 24, height 28, keypoints 32, first keypoint's x at 36).
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* says;
    };
    // Each case breaks one thing. A count of 4 lets entries 0 to 2 parse and fails at entry 3; a
    // count of 2 leaves the third card standing where the end marker is expected. Cutting to 14
    // bytes keeps the version whole but only half of the descriptor size.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not a tracker data file"},
        {"another file", [](auto& b) { b[0] = 'P'; }, "not a tracker data file"},
        {"header cut", [](auto& b) { b.resize(14); }, "header is cut short"},
        {"newer version", [](auto& b) { putU32(b, 8, 2); }, "version 2"},
        {"other descriptors", [](auto& b) { putU32(b, 12, 64); }, "descriptors of 64 bytes"},
        {"absurd card count", [](auto& b) { putU32(b, 16, 0xFFFFFFFF); }, "cards, at most"},
        {"more cards than held", [](auto& b) { putU32(b, 16, 4); }, "card entry 3 is cut short"},
        {"fewer cards than held", [](auto& b) { putU32(b, 16, 2); }, "end marker"},
        {"card number too big", [](auto& b) { putU32(b, 20, 10000); }, "card number 10000"},
        {"empty picture", [](auto& b) { putU32(b, 24, 0); }, "picture of 0x"},
        {"absurd keypoint count", [](auto& b) { putU32(b, 32, 0x7FFFFFFF); }, "keypoints"},
        {"keypoint off the picture", [](auto& b) { float x = 1e6f; std::memcpy(&b[36], &x, 4); }, "outside its picture"},
        {"keypoint not a number", [](auto& b) { float x = std::nanf(""); std::memcpy(&b[36], &x, 4); }, "outside its picture"},
        {"cut in the features", [](auto& b) { b.resize(b.size() / 2); }, "cut short"},
        {"bytes after the end", [](auto& b) { b.push_back(0); }, "1 bytes after the end marker"},
        {"end marker missing", [](auto& b) { b.resize(b.size() - 4); }, "end marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that damage does not add up from one case to the next.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        auto parsed = parseTrackerData(bytes, "cards.trk");
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().message.find("tracker data cards.trk"), std::string::npos) << parsed.error().message;
        EXPECT_NE(parsed.error().message.find(c.says), std::string::npos) << parsed.error().message;
    }
    // Cards out of order: the second card's number below the first's.
    std::vector<std::uint8_t> swapped = good;
    const TrackerData set = smallSet();
    // Start of the second card: the 20-byte header, the first card's 16 bytes of number, width,
    // height and keypoint count, 20 bytes plus a descriptor for each keypoint, the thumbnail, and
    // 8 more bytes.
    const std::size_t second = 20 + 16 + set.cards[0].keypoints.size() * (20 + kDescriptorBytes) + kThumbSide * kThumbSide + 8;
    // The first card is number 3, so 1 is wrong here only because of its place in the order.
    putU32(swapped, second, 1);
    auto parsed = parseTrackerData(swapped, "cards.trk");
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().message.find("card numbers must rise"), std::string::npos) << parsed.error().message;

    // Goes through the file reader instead of the parser: a failure to open must name the path as
    // well.
    auto missing = readTrackerData("/nonexistent/cards.trk");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/cards.trk cannot be read"), std::string::npos);
}

}  // namespace
