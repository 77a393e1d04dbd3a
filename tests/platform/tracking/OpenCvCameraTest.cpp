// The OpenCV camera over its file sources (a folder of pictures, a video file): the
// pictures in name order, looping, rows bottom up as textures hold them, numbered
// from 1 after each open; the digital zoom; and the errors that say what to give.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "engine/core/World.h"
#include "platform/tracking/OpenCvCamera.h"

namespace {

using sb::platform::OpenCvCamera;
namespace fs = std::filesystem;

// 64 x 48 pictures: a colour over the picture's outer part, white in its centre half,
// and a black top row (so the row order shows).
cv::Mat picture(cv::Scalar bgr) {
    // cv::Mat takes rows before columns, hence 48 before 64.
    cv::Mat p(48, 64, CV_8UC3, bgr);
    // The white covers x 16 to 47 and y 12 to 35, exactly what a centred 2x zoom should show; the
    // zoom test depends on this.
    cv::rectangle(p, cv::Rect(16, 12, 32, 24), cv::Scalar(255, 255, 255), -1);
    p.row(0).setTo(cv::Scalar(0, 0, 0));
    return p;
}

// In OpenCV's blue, green, red order, whereas the camera's frames are RGBA: kRed shows up as a
// high first byte in pixel().
const cv::Scalar kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0);

// The RGBA pixel at (x, y), y counted from the top of the picture.
cv::Vec4b pixel(const sb::CameraFrame& f, int x, int yFromTop) {
    // Rows are stored bottom up, so the top row is the last one. For (10, 0) in a 64 x 48 frame
    // this is (47 * 64 + 10) * 4 = 12072. The frame must already hold a picture, as nothing checks
    // the range.
    const std::size_t at = (std::size_t(f.height - 1 - yFromTop) * std::size_t(f.width) + std::size_t(x)) * 4;
    return {f.rgba[at], f.rgba[at + 1], f.rgba[at + 2], f.rgba[at + 3]};
}

char colourAt(const sb::CameraFrame& f) {
    // This point lies below the black top row and left of the white centre, so it shows the
    // picture's own colour.
    const cv::Vec4b p = pixel(f, 2, 5);
    // The wide margins allow for colours shifted by the lossy video clip. Anything unclear, white
    // included, becomes '?'.
    if (p[0] > 200 && p[1] < 60) return 'r';
    if (p[1] > 200 && p[0] < 60) return 'g';
    if (p[2] > 200 && p[0] < 60) return 'b';
    return '?';
}

class OpenCvCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs going on at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("sb-camera-" + std::to_string(::getpid()));
        fs::create_directories(folder / "stills");
        fs::create_directories(folder / "empty");
        // Name order, not the order written.
        cv::imwrite((folder / "stills" / "b.png").string(), picture(kGreen));
        cv::imwrite((folder / "stills" / "a.png").string(), picture(kRed));
        cv::imwrite((folder / "stills" / "c.png").string(), picture(kBlue));
        // Serves two tests: playing the folder must pass over it, and as a source of its own it
        // must be refused as a video.
        std::ofstream((folder / "stills" / "notes.txt").string()) << "not a picture by its name\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The colours of the pictures the camera hands over, each change once.
    std::string watch(sb::World& world, OpenCvCamera& camera, std::size_t changes) {
        std::string seen;
        std::uint64_t last = 0;
        // Gives up after 2000 rounds of at least 2 ms each, so a stalled camera yields a short
        // string for the caller to check rather than a hang.
        for (int i = 0; i < 2000 && seen.size() < changes; ++i) {
            world.frame(1.0 / 60);
            const sb::CameraFrame& f = camera.latestFrame();
            if (f.number != last) {
                // Starting from 0, this requires a freshly opened camera and at most one new
                // number per world frame.
                EXPECT_EQ(f.number, last + 1) << "numbered one by one";
                last = f.number;
                const char c = colourAt(f);
                // Neighbouring pictures of one colour count once, so the clip's doubled frames
                // read the same as single ones.
                if (seen.empty() || seen.back() != c) seen += c;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return seen;
    }

    fs::path folder;
};

TEST_F(OpenCvCameraTest, AFolderPlaysInNameOrderLoopingWithRowsBottomUp) {
    sb::World world;
    auto& camera = world.addSubsystem<OpenCvCamera>((folder / "stills").string());
    EXPECT_FALSE(camera.isOpen());
    ASSERT_TRUE(camera.open());
    EXPECT_EQ(camera.latestFrame().number, 0u) << "pictures follow in later frames";
    // Seven changes allow two full rounds of the three pictures and the start of a third.
    const std::string seen = watch(world, camera, 7);
    // Under load a picture may be skipped (the newest is handed over), never reordered.
    const std::string cycle = "rgbrgbrgbrgb";
    ASSERT_GE(seen.size(), 4u) << seen;
    const std::size_t start = cycle.find(seen[0]);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // A '?' from colourAt() does not occur in `cycle`, so a picture of unclear colour fails
        // here.
        const std::size_t expected = cycle.find(seen[i], start + i - 1);
        EXPECT_NE(expected, std::string::npos) << seen;
    }
    // Blue is the last picture by name and red the first, so "br" can only come from the loop
    // starting over.
    EXPECT_NE(seen.find("br"), std::string::npos) << "back to the first after the last: " << seen;

    const sb::CameraFrame& f = camera.latestFrame();
    ASSERT_EQ(f.width, 64);
    ASSERT_EQ(f.height, 48);
    ASSERT_EQ(f.rgba.size(), 64u * 48u * 4u);
    EXPECT_EQ(pixel(f, 10, 0), cv::Vec4b(0, 0, 0, 255)) << "the picture's top row is the buffer's last";
    EXPECT_EQ(pixel(f, 32, 24), cv::Vec4b(255, 255, 255, 255));

    camera.close();
    EXPECT_FALSE(camera.isOpen());
    EXPECT_EQ(camera.latestFrame().width, 64) << "the last picture stays readable";
    ASSERT_TRUE(camera.open());
    EXPECT_EQ(camera.latestFrame().number, 0u);
    // Called for its effect: it runs frames until the first picture arrives, so its result is not
    // needed.
    watch(world, camera, 1);
    EXPECT_EQ(camera.latestFrame().number, 1u) << "numbered from 1 again after open()";
}

TEST_F(OpenCvCameraTest, DigitalZoomShowsTheCentreClampedToItsRange) {
    sb::World world;
    auto& camera = world.addSubsystem<OpenCvCamera>((folder / "stills").string());
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(camera.zoomRange());
    EXPECT_EQ(camera.zoomRange()->min, 1.0f);
    EXPECT_EQ(camera.zoomRange()->max, OpenCvCamera::kDigitalZoomMax);
    // One value below the range, one inside and one above, to show clamping at both ends.
    for (auto [asked, got] : {std::pair{0.5f, 1.0f}, {2.0f, 2.0f}, {10.0f, OpenCvCamera::kDigitalZoomMax}}) {
        camera.setZoom(asked);
        EXPECT_EQ(camera.zoom(), got);
    }
    camera.setZoom(2);
    // Pictures taken from now on show the white centre across the whole frame.
    bool zoomed = false;
    // Pictures taken before setZoom() may still arrive first, so the loop waits for a zoomed one
    // instead of judging the next.
    for (int i = 0; i < 2000 && !zoomed; ++i) {
        world.frame(1.0 / 60);
        const sb::CameraFrame& f = camera.latestFrame();
        // The number is tested first because there may be no pixels to read before the first
        // picture. Both points, near opposite corners, lie outside the white when unzoomed, so
        // white at both means the centre fills the frame.
        zoomed = f.number > 0 && pixel(f, 2, 5) == cv::Vec4b(255, 255, 255, 255) && pixel(f, 61, 45) == cv::Vec4b(255, 255, 255, 255);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(camera.latestFrame().width, 64) << "scaled back to the picture's size";
}

TEST_F(OpenCvCameraTest, AVideoFilePlaysLooping) {
    const fs::path video = folder / "clip.avi";
    {
        // The inner block destroys the writer, which finishes the file before the camera opens it.
        cv::VideoWriter writer(video.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(64, 48));
        ASSERT_TRUE(writer.isOpened());
        for (const cv::Scalar& c : {kRed, kGreen, kBlue})
            for (int i = 0; i < 2; ++i) writer.write(picture(c));
    }
    sb::World world;
    auto& camera = world.addSubsystem<OpenCvCamera>(video.string());
    ASSERT_TRUE(camera.open());
    // Five changes take the clip past its end: red, green, blue, then red and green again.
    const std::string seen = watch(world, camera, 5);
    EXPECT_NE(seen.find("br"), std::string::npos) << "from the start again after the end: " << seen;
}

TEST_F(OpenCvCameraTest, SourcesThatCannotBeACameraSayWhatToGive) {
    struct Case {
        const char* name;
        std::string source;
        const char* says;
    };
    // Each text is only part of the expected message, so the wording around it may change without
    // breaking the test.
    const Case cases[] = {
        {"missing path", "/nonexistent/clip.avi", "does not exist; give a webcam number, a video file or a folder"},
        {"folder without pictures", (folder / "empty").string(), "holds no pictures"},
        {"not a video", (folder / "stills" / "notes.txt").string(), "cannot be played as a video"},
        {"absent webcam", "97", "camera 97 cannot be opened; connect a camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps a refused camera from affecting the next one.
        sb::World world;
        auto& camera = world.addSubsystem<OpenCvCamera>(c.source);
        auto opened = camera.open();
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().message.find(c.says), std::string::npos) << opened.error().message;
        EXPECT_FALSE(camera.isOpen());
        // Checks sourcePresent() for the absent webcam only; for other sources the second operand
        // is false and the line passes.
        EXPECT_FALSE(OpenCvCamera::sourcePresent(c.source) && c.source == "97");
    }
    // A folder with pictures counts as present without a camera being opened on it.
    EXPECT_TRUE(OpenCvCamera::sourcePresent((folder / "stills").string()));
    EXPECT_FALSE(OpenCvCamera::sourcePresent("/nonexistent/clip.avi"));
}

}  // namespace
