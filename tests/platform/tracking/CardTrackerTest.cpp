// The card tracker as the scanner drives it: trackables from one data file, the
// camera's pictures analysed on the worker and handed over by update(), the
// tracking options, and the errors that name what to fix.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "engine/core/World.h"
#include "engine/device/DeviceCamera.h"
#include "platform/tracking/CardIndexer.h"
#include "platform/tracking/CardRecogniser.h"
#include "platform/tracking/CardTracker.h"
#include "tests/platform/tracking/CardScenes.h"

namespace {

using namespace sb::platform;
namespace tt = sb::tracking_test;

// A camera whose picture the test sets (BGR in, RGBA rows bottom up out, as a device gives).
class StillCamera final : public sb::DeviceCamera {
public:
    sb::Result<void> open() override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    const sb::CameraFrame& latestFrame() const override { return m_frame; }
    std::optional<sb::ZoomRange> zoomRange() const override { return std::nullopt; }
    void setZoom(float) override {}
    float zoom() const override { return 1; }

    void show(const cv::Mat& bgr) {
        cv::Mat rgba;
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        cv::flip(rgba, rgba, 0);
        m_frame.width = rgba.cols;
        m_frame.height = rgba.rows;
        m_frame.rgba.assign(rgba.datastart, rgba.dataend);
        ++m_frame.number;
    }

private:
    sb::CameraFrame m_frame;
    bool m_open = false;
};

class CardTrackerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dataFile = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                             ("sb-cardtracker-" + std::to_string(::getpid()) + ".trk"));
        std::vector<std::pair<int, cv::Mat>> pictures;
        for (int n : {3, 7, 9}) pictures.emplace_back(n, tt::makeCardPicture(n));
        ASSERT_TRUE(writeTrackerData(indexCards(pictures), *dataFile));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove(*dataFile);
        delete dataFile;
    }

    // Frames until the tracker hands over an analysis of the newest picture that `done`
    // accepts (the worker runs beside the frames); null when none comes in time.
    const sb::TrackingState* runUntil(const std::function<bool(const sb::TrackingState&)>& done) {
        for (int i = 0; i < 400; ++i) {
            world.frame(1.0 / 60);
            if (const sb::TrackingState* s = tracker.update(); s && s->cameraFrame == camera.latestFrame().number && done(*s))
                return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return nullptr;
    }

    static cv::Mat frameWith(std::initializer_list<std::pair<int, cv::Point>> cards) {
        std::mt19937 rng(4);
        cv::Mat frame = tt::makeClutter({640, 480}, rng);
        for (const auto& [number, at] : cards)
            tt::drawCardAt(frame, tt::makeCardPicture(number), tt::quadAt(float(at.x), float(at.y), 200, 280));
        return frame;
    }

    static std::filesystem::path* dataFile;
    sb::World world;
    StillCamera& camera = world.addSubsystem<StillCamera>();
    CardTracker& tracker = world.addSubsystem<CardTracker>(world);
};
std::filesystem::path* CardTrackerTest::dataFile = nullptr;

TEST_F(CardTrackerTest, BadTrackablesAndAMissingCameraAreRefusedNamingTheFix) {
    struct Case {
        const char* name;
        sb::TrackableImage image;
        const char* says;
    };
    ASSERT_TRUE(tracker.addTrackable({"Koruma", 7, *dataFile}));
    const Case cases[] = {
        {"missing data file", {"Merisa", 3, "/nonexistent/cards.trk"}, "/nonexistent/cards.trk cannot be read"},
        {"not tracker data", {"Merisa", 3, "/etc/hostname"}, "not a tracker data file"},
        {"duplicate name", {"Koruma", 3, *dataFile}, "\"Koruma\" is already in the set"},
        {"card not in the data", {"Merisa", 42, *dataFile}, "holds no card 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto added = tracker.addTrackable(c.image);
        ASSERT_FALSE(added);
        EXPECT_NE(added.error().message.find(c.says), std::string::npos) << added.error().message;
        EXPECT_EQ(tracker.trackableCount(), 1u) << "the set is unchanged";
    }

    auto closed = tracker.start();
    ASSERT_FALSE(closed);
    EXPECT_NE(closed.error().message.find("camera is not open"), std::string::npos);
    sb::World bare;
    auto& lonely = bare.addSubsystem<CardTracker>(bare);
    auto none = lonely.start();
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().message.find("no camera"), std::string::npos);
    EXPECT_FALSE(lonely.isRunning());
    EXPECT_EQ(lonely.update(), nullptr);
}

TEST_F(CardTrackerTest, ReportsTheCardInViewWithItsNameIdAndPose) {
    ASSERT_TRUE(tracker.addTrackable({"Merisa", 3, *dataFile}));
    ASSERT_TRUE(tracker.addTrackable({"Koruma", 7, *dataFile}));
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(tracker.start());
    EXPECT_EQ(tracker.update(), nullptr) << "nothing analysed yet";

    // Card 9 is in the data but not in the set: never reported.
    camera.show(frameWith({{9, {220, 100}}}));
    ASSERT_TRUE(runUntil([](const sb::TrackingState& s) { return s.images.empty(); }));

    camera.show(frameWith({{7, {300, 180}}}));
    const sb::TrackingState* state = runUntil([](const sb::TrackingState& s) { return !s.images.empty(); });
    ASSERT_TRUE(state);
    ASSERT_EQ(state->images.size(), 1u);
    const sb::TrackedImage& seen = state->images[0];
    EXPECT_EQ(seen.name, "Koruma");
    EXPECT_EQ(seen.id, 7);
    EXPECT_EQ(seen.status, sb::TrackingStatus::Tracked);
    // Facing the camera, its centre right of and below the picture's (drawn at 400, 320
    // of 640 x 480, rows top down; the camera hands them over bottom up): in front,
    // its +z towards the viewer, its top up.
    EXPECT_LT(seen.pose[3].z, -0.05f);
    EXPECT_GT(seen.pose[3].x, 0.01f);
    EXPECT_LT(seen.pose[3].y, -0.01f);
    EXPECT_GT(seen.pose[2].z, 0.95f);
    EXPECT_GT(seen.pose[1].y, 0.95f) << "the card's top is up";

    // Both in view with the multi option: in the order they were added.
    tracker.setTrackingOption(sb::TrackingOption::Multi);
    camera.show(frameWith({{7, {20, 100}}, {3, {380, 100}}}));
    state = runUntil([](const sb::TrackingState& s) { return s.images.size() == 2; });
    ASSERT_TRUE(state);
    EXPECT_EQ(state->images[0].name, "Merisa");
    EXPECT_EQ(state->images[1].name, "Koruma");

    tracker.stop();
    EXPECT_FALSE(tracker.isRunning());
    EXPECT_EQ(tracker.update(), nullptr);
}

TEST_F(CardTrackerTest, ALostCardGoesAtOnceButExtendedTrackingCarriesItOn) {
    ASSERT_TRUE(tracker.addTrackable({"Koruma", 7, *dataFile}));
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(tracker.start());
    for (sb::TrackingOption option : {sb::TrackingOption::Normal, sb::TrackingOption::Extended}) {
        SCOPED_TRACE(int(option));
        tracker.setTrackingOption(option);
        camera.show(frameWith({{7, {220, 100}}}));
        ASSERT_TRUE(runUntil([](const sb::TrackingState& s) { return s.images.size() == 1; }));
        camera.show(frameWith({}));
        const sb::TrackingState* state = runUntil([](const sb::TrackingState&) { return true; });
        ASSERT_TRUE(state);
        if (option == sb::TrackingOption::Normal) {
            EXPECT_TRUE(state->images.empty());
        } else {
            ASSERT_EQ(state->images.size(), 1u);
            EXPECT_EQ(state->images[0].status, sb::TrackingStatus::Extended);
        }
    }
    tracker.clearTrackables();
    EXPECT_EQ(tracker.trackableCount(), 0u);
    camera.show(frameWith({{7, {220, 100}}}));
    const sb::TrackingState* state = runUntil([](const sb::TrackingState&) { return true; });
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->images.empty()) << "an empty set recognises nothing";
}

}  // namespace
