// The camera pictures of `sunbun-cards frames`: each card lies on the desk for its
// pictures, moving between them, then the desk is seen alone before the next card;
// a card picture that cannot be read is named and nothing is written.
#include "tools/cards/Frames.h"

#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tools/cards/Cli.h"

namespace cards {
namespace {

namespace fs = std::filesystem;

class CardFrames : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("sunbun-cards-frames-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A card of one flat colour with a dark square in its middle (BGR).
    fs::path card(const std::string& name, cv::Scalar colour) {
        cv::Mat picture(560, 400, CV_8UC3, colour);
        picture(cv::Rect(150, 230, 100, 100)).setTo(cv::Scalar(20, 20, 20));
        const fs::path file = m_dir / name;
        EXPECT_TRUE(cv::imwrite(file.string(), picture));
        return file;
    }
    cv::Mat frame(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", n);
        return cv::imread((m_dir / "camera" / name).string(), cv::IMREAD_COLOR);
    }
    fs::path m_dir;
};

// How far a picture's pixel at `at` is from `colour`, over the three channels.
double distance(const cv::Mat& picture, cv::Point at, cv::Scalar colour) {
    const cv::Vec3b p = picture.at<cv::Vec3b>(at);
    return std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]);
}

TEST_F(CardFrames, EachCardLiesOnTheDeskMovingThenTheDeskIsSeenAlone) {
    const cv::Scalar red(40, 40, 220), blue(220, 120, 40);
    std::ostringstream out, err;
    ASSERT_EQ(runCli({"frames", (m_dir / "camera").string(), card("a.png", red).string(), card("b.png", blue).string()},
                     out, err),
              0)
        << err.str();
    const int perCard = kFramesPerCard + kEmptyFrames;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "camera"), fs::directory_iterator()), 2 * perCard);
    EXPECT_NE(out.str().find(std::to_string(2 * perCard) + " camera pictures"), std::string::npos) << out.str();

    const cv::Mat desk = deskPicture();
    // A point on the card's face away from its middle square, in every one of its pictures.
    const cv::Point onFace(330, 170);
    for (const auto& [first, colour] : {std::pair{0, red}, std::pair{perCard, blue}}) {
        SCOPED_TRACE(first);
        cv::Mat previous;
        for (int i = first; i < first + kFramesPerCard; ++i) {
            const cv::Mat f = frame(i);
            ASSERT_EQ(f.size(), cv::Size(kFrameWidth, kFrameHeight));
            EXPECT_LT(distance(f, onFace, colour), 40) << "picture " << i;
            if (!previous.empty()) { EXPECT_GT(cv::norm(f, previous, cv::NORM_L1), 0) << "picture " << i << " did not move"; }
            previous = f;
        }
        for (int i = first + kFramesPerCard; i < first + perCard; ++i)
            EXPECT_EQ(cv::norm(frame(i), desk, cv::NORM_INF), 0) << "picture " << i << " is not the desk alone";
    }
}

TEST_F(CardFrames, ACardThatCannotBeReadIsNamedAndNothingIsWritten) {
    const fs::path missing = m_dir / "card_999.png";
    std::ostringstream out, err;
    EXPECT_EQ(runCli({"frames", (m_dir / "camera").string(), card("a.png", {0, 200, 0}).string(), missing.string()}, out, err), 1);
    EXPECT_NE(err.str().find(missing.string()), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(m_dir / "camera"));
}

}  // namespace
}  // namespace cards
