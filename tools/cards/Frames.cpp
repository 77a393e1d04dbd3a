/*
 * Makes a numbered sequence of camera-like pictures from flat card pictures. writeFrames reads all
 * the cards, draws the desk once, then for each card writes the moving views from cardOnDesk
 * followed by the bare desk. Nothing depends on the clock or on an unseeded random source, so the
 * same cards give the same sequence again.
 */
#include "tools/cards/Frames.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/tracking/CardPicture.h"

namespace cards {

namespace fs = std::filesystem;

cv::Mat deskPicture() {
    const cv::Size size(kFrameWidth, kFrameHeight);
    cv::Mat desk(size, CV_8UC3);
    // The fixed seed makes the noise repeat from run to run.
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0, 6);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // The inner sine bends the broad stripes from row to row, and the second term adds
            // finer slanted ones. Grain stays within 26 either way, so red moves by up to 26
            // around 170 and blue by up to 13 around 70.
            const float grain = 18 * std::sin(0.045f * fx + 6 * std::sin(0.011f * fy)) + 8 * std::sin(0.21f * (fx + fy / 3));
            // One noise value is shared by the three channels, so it changes brightness and hardly
            // the hue. It has no fixed bound, hence the saturating casts.
            const float n = noise(rng);
            desk.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(70 + grain * 0.5f + n),
                                                  cv::saturate_cast<uchar>(120 + grain * 0.8f + n),
                                                  cv::saturate_cast<uchar>(170 + grain + n));
        }
    cv::circle(desk, {560, 80}, 40, {60, 60, 200}, -1);                 // a red mug seen from above
    cv::rectangle(desk, {20, 360}, {140, 470}, {230, 230, 230}, -1);    // a sheet of paper
    return desk;
}

cv::Mat cardOnDesk(const cv::Mat& desk, const cv::Mat& card, int index, int count) {
    constexpr float kTwoPi = 6.2831853f;
    // Runs from 0 up to but not including 1, so the picture after the last would match the first
    // and the loop closes. The lower bound of 1 avoids dividing by zero.
    const float t = static_cast<float>(index) / static_cast<float>(std::max(count, 1));
    // Lying on the desk with its top edge further away (narrower at the top), about
    // two thirds of the picture high; the hand moves it on a small loop and turns it
    // a few degrees.
    const cv::Point2f base[4] = {{250, 95}, {420, 100}, {460, 395}, {205, 388}};
    const cv::Point2f centre = (base[0] + base[1] + base[2] + base[3]) * 0.25f;
    // With 60 pictures, index 0 is shifted by (0, 8) and index 15 by (20, 0).
    const cv::Point2f drift(20 * std::sin(kTwoPi * t), 8 * std::cos(kTwoPi * t));
    // Swings twice per loop and peaks at 0.06 radians, about 3.4 degrees.
    const float turn = 0.06f * std::sin(kTwoPi * 2 * t);  // radians
    const float c = std::cos(turn), s = std::sin(turn);
    std::array<cv::Point2f, 4> quad;
    // Each corner is turned about the centre and then shifted. The order stays top left, top
    // right, bottom right, bottom left.
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = base[i] - centre;
        quad[static_cast<size_t>(i)] = centre + drift + cv::Point2f(c * d.x - s * d.y, s * d.x + c * d.y);
    }
    // The desk is shared by all frames, and a plain cv::Mat copy would share its pixels, so
    // drawing needs a clone.
    cv::Mat frame = desk.clone();
    sb::platform::drawCardAt(frame, card, quad);
    cv::GaussianBlur(frame, frame, {3, 3}, 0.6);  // the lens
    return frame;
}

sb::Result<int> writeFrames(const fs::path& outDir, const std::vector<fs::path>& cards) {
    // All cards are read before the folder is created, so an unreadable one leaves nothing behind.
    std::vector<cv::Mat> pictures;
    for (const fs::path& file : cards) {
        cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (picture.empty())
            return sb::makeError("card picture '" + file.string() +
                                 "' cannot be read; the build draws them into cards/ (or run `sunbun-cards art`)");
        pictures.push_back(std::move(picture));
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) return sb::makeError("cannot create '" + outDir.string() + "': " + ec.message());

    const cv::Mat desk = deskPicture();
    int written = 0;
    const auto write = [&](const cv::Mat& frame) -> sb::Result<void> {
        char name[32];
        // The count doubles as the number in the name and grows only after a successful write.
        // Zero padding keeps name order equal to write order through frame_9999; with 75 pictures
        // per card, the second card starts at frame_0075.
        std::snprintf(name, sizeof name, "frame_%04d.png", written);
        const fs::path file = outDir / name;
        if (!cv::imwrite(file.string(), frame)) return sb::makeError("cannot write '" + file.string() + "'");
        ++written;
        return {};
    };
    for (const cv::Mat& card : pictures) {
        for (int i = 0; i < kFramesPerCard; ++i)
            if (auto r = write(cardOnDesk(desk, card, i, kFramesPerCard)); !r) return r.error();
        for (int i = 0; i < kEmptyFrames; ++i)
            if (auto r = write(desk); !r) return r.error();
    }
    return written;
}

}  // namespace cards
