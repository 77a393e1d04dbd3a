// The card tools as `sunbun-cards` runs them: index a folder of card pictures, then
// recognise still frames, one line per frame in the agreed form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/tracking/CardRecogniser.h"
#include "platform/tracking/TrackerTools.h"
#include "tests/platform/tracking/CardScenes.h"

namespace {

using namespace sb::platform;
namespace fs = std::filesystem;
namespace tt = sb::tracking_test;

// Runs the index and recognise commands as plain function calls on a temporary folder of drawn
// cards, and judges them by exit code and captured output. The fixture draws the cards, and each
// test indexes them before it recognises anything with success. Frames are made by warping a card
// onto clutter at known corners, so the printed corners can be measured against the true ones.
// Output is captured around each group of calls, and fetching the captured text also ends that
// capture.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A newline at the end of the text adds no empty entry: "a\nb\n" gives two lines, which the
    // line count in the recognition test relies on.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Both tests use the same folder name within one process, so TearDown has to clear it completely
// before the next SetUp fills it again.
class TrackerToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("sb-cardtools-" + std::to_string(::getpid()));
        fs::create_directories(root / "cards");
        fs::create_directories(root / "empty");
        for (int n : {3, 7, 120}) cv::imwrite((root / "cards" / tt::cardFileName(n)).string(), tt::makeCardPicture(n));
        cv::imwrite((root / "cards" / "cover.png").string(), tt::makeCardPicture(9));  // not card_NNN.png: left out
    }
    void TearDown() override { fs::remove_all(root); }

    // Card `number` drawn with its outer corners at `quad` on a clutter frame of `size`.
    fs::path frameFile(const std::string& name, int number, const std::array<cv::Point2f, 4>& quad, cv::Size size) {
        // Seeded anew on each call, so a frame's clutter does not depend on which frames were
        // drawn before it.
        std::mt19937 rng(2);
        cv::Mat frame = tt::makeClutter(size, rng);
        // A negative number leaves the frame as clutter alone; `quad` is then unused.
        if (number >= 0) tt::drawCardAt(frame, tt::makeCardPicture(number), quad);
        const fs::path file = root / name;
        cv::imwrite(file.string(), frame);
        return file;
    }

    // Everything a test writes goes below this folder, which is how one remove_all cleans up after
    // it.
    fs::path root;
};

TEST_F(TrackerToolsTest, IndexThenRecogniseStillFrames) {
    const fs::path data = root / "cards.trk";
    testing::internal::CaptureStdout();
    ASSERT_EQ(indexCommand(root / "cards", data), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("indexed 3 cards"), std::string::npos);
    ASSERT_TRUE(readTrackerData(data));

    const std::array<cv::Point2f, 4> quad = {cv::Point2f(210, 90), cv::Point2f(430, 110), cv::Point2f(440, 400),
                                             cv::Point2f(190, 380)};
    // Twice the analysed width: corners come back in the frame's own pixels.
    std::array<cv::Point2f, 4> big;
    // Scales about pixel centres, which lie half a pixel in from the pixel's edge: x = 210 becomes
    // (210 + 0.5) * 2 - 0.5 = 420.5, where plain doubling would give 420.
    for (int i = 0; i < 4; ++i) big[std::size_t(i)] = (quad[std::size_t(i)] + cv::Point2f(0.5f, 0.5f)) * 2.0f - cv::Point2f(0.5f, 0.5f);
    const fs::path frames[] = {frameFile("seven.png", 7, quad, {640, 480}), frameFile("clutter.png", -1, quad, {640, 480}),
                               frameFile("big.png", 120, big, {1280, 960})};
    // A null entry means that no card, and so no corners, are expected for that frame.
    const std::array<cv::Point2f, 4>* truth[] = {&quad, nullptr, &big};
    const int ids[] = {7, -1, 120};

    testing::internal::CaptureStdout();
    ASSERT_EQ(recogniseCommand(data, {frames[0], frames[1], frames[2]}), 0);
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());
    // One line for each of the three frames and a last one with the timings.
    ASSERT_EQ(out.size(), 4u);
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(out[std::size_t(f)]);
        std::istringstream line(out[std::size_t(f)]);
        std::string name;
        int id = 0;
        // The fields are parted by blanks: the frame's path, the card id, then the corner
        // coordinates if there are any.
        line >> name >> id;
        EXPECT_EQ(name, frames[f].string());
        EXPECT_EQ(id, ids[f]);
        std::vector<float> corners;
        // Stops at the end of the line or at the first text that is not a number, so stray text
        // shows up as a wrong count.
        for (float v; line >> v;) corners.push_back(v);
        if (!truth[f]) {
            EXPECT_TRUE(corners.empty()) << "no corners without a card";
            continue;
        }
        ASSERT_EQ(corners.size(), 8u);
        // Coordinates come as x, y pairs, so corner c sits at 2c and 2c + 1. The corners must also
        // come in the order of `quad`: a right outline that starts at another corner fails. The
        // allowed error is 3 pixels, or 5 in the frame of double size.
        for (int c = 0; c < 4; ++c)
            EXPECT_LT(cv::norm(cv::Point2f(corners[std::size_t(2 * c)], corners[std::size_t(2 * c + 1)]) - (*truth[f])[std::size_t(c)]),
                      f == 2 ? 5.0 : 3.0)
                << "corner " << c;
    }
    EXPECT_TRUE(std::regex_match(out[3], std::regex(R"(median_ms=\d+\.\d{3} p99_ms=\d+\.\d{3})"))) << out[3];
}

TEST_F(TrackerToolsTest, BadInputIsRefusedWithAMessage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(indexCommand(root / "empty", root / "x.trk"), 1);
    EXPECT_EQ(indexCommand(root / "missing", root / "x.trk"), 1);
    // The frame exists, so the missing data file is the only thing that can be refused.
    EXPECT_EQ(recogniseCommand(root / "missing.trk", {root / "cards" / "card_003.png"}), 1);
    // The data file is missing here as well, yet the code is 2 and not 1: an empty frame list is
    // refused as wrong usage before the data file matters.
    EXPECT_EQ(recogniseCommand(root / "missing.trk", {}), 2);
    // One capture spans all four calls, so the messages are searched for in their joined text.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no card_NNN.png in"), std::string::npos) << err;
    EXPECT_NE(err.find("is not a folder"), std::string::npos) << err;
    EXPECT_NE(err.find("missing.trk cannot be read"), std::string::npos) << err;
    EXPECT_NE(err.find("give DATAFILE and at least one FRAME"), std::string::npos) << err;

    // A frame that is not a picture: its line says -1 and the exit code says so.
    ASSERT_EQ(indexCommand(root / "cards", root / "cards.trk"), 0);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the command opens the file.
    std::ofstream(root / "broken.png") << "not a picture";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(recogniseCommand(root / "cards.trk", {root / "broken.png"}), 1);
    // `at` throws when nothing was printed, which fails the test instead of reading past the end.
    EXPECT_EQ(lines(testing::internal::GetCapturedStdout()).at(0), (root / "broken.png").string() + " -1");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken.png cannot be read as a picture"), std::string::npos);
}

}  // namespace
