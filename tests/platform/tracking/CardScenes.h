#pragma once
// Made-up card pictures and camera frames for the card tracker's tests and figures.
// Pictures share one printed layout (frame, name banner, number badge) around
// distinct art, as a printed set does; frames show a card (or none) on clutter, seen
// the way a child holds it: tilted, small or near, turned, partly out of view,
// blurred, noisy, badly lit, fingers over it. Each frame knows the card's true outer
// corners. Deterministic for a seed.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/tracking/CardPicture.h"
#include "platform/tracking/CardRecogniser.h"

namespace sb::tracking_test {

inline constexpr int kCardWidth = 400, kCardHeight = 560;

// A card picture (BGR, kCardWidth x kCardHeight) for card `number`.
cv::Mat makeCardPicture(int number);
// A card of a family that shares all of its art but a small emblem in the middle
// and the name (as editions of one gadget share their background): the hard case for
// telling a card not in the set from its known siblings.
cv::Mat makeSiblingPicture(int family, int member);
// "card_NNN.png", as the printed set's pictures are named.
std::string cardFileName(int number);

// How one frame is made; every field is drawn by drawScene() for its kind.
struct SceneParams {
    float tiltDegrees = 0;     // away from facing the camera
    float tiltAxisDegrees = 0; // direction of the tilt's axis in the card's plane
    float rollDegrees = 0;     // in-plane rotation
    float scale = 0.6f;        // the card's longer on-screen side over the frame's height
    float outside = 0;         // share of the card pushed out of the frame (partial views)
    float blurSigma = 0;
    float noiseSigma = 0;
    float gain = 1, lightGradient = 0;  // lighting: overall gain, and a left-right ramp
    float fingers = 0;         // share of the card covered by fingers
};

struct TestFrame {
    std::string kind;                    // the row of the figures table
    cv::Mat image;                       // BGR, frame size
    int card = -1;                       // the card shown, -1 for clutter only
    bool known = true;                   // the card is in the indexed set
    std::array<cv::Point2f, 4> corners{};// true outer corners TL TR BR BL (frame pixels)
};

// A picture drawn at given corners, and an upright rectangle's corners.
using platform::drawCardAt;
using platform::quadAt;

// Clutter alone (no card), frame size.
cv::Mat makeClutter(cv::Size size, std::mt19937& rng);

// `picture` shown on clutter as `p` says.
TestFrame renderFrame(const cv::Mat& picture, int number, const SceneParams& p, cv::Size size, std::mt19937& rng);

// The kinds of frames of the test set, in table order.
const std::vector<std::string>& sceneKinds();
// Parameters of a frame of `kind` ("clutter" and "unknown" draw like "mixed").
SceneParams drawScene(const std::string& kind, std::mt19937& rng);

// A test set: `perKind` frames of each kind; known cards drawn from `known`, the
// "unknown" kind from `unknown`, "clutter" frames without a card.
std::vector<TestFrame> makeTestSet(const std::vector<std::pair<int, cv::Mat>>& known,
                                   const std::vector<std::pair<int, cv::Mat>>& unknown, int perKind,
                                   std::uint32_t seed, cv::Size size = {640, 480});

// The figures of recognising a test set.
struct KindScore {
    std::string kind;
    int frames = 0, knownFrames = 0, recognised = 0, wrong = 0, acceptedUnknown = 0, falseOnClutter = 0;
    std::vector<double> cornerErrors;  // mean corner distance of each correct recognition, pixels
};
struct Score {
    std::vector<KindScore> kinds;  // one per kind, then "all"
    const KindScore& all() const { return kinds.back(); }
};

// What recognising each frame of a test set gave.
struct Recognised {
    std::vector<int> found;                             // card number per frame, -1 none
    std::vector<std::array<cv::Point2f, 4>> corners;    // its corners
    std::vector<double> millis;                         // the recognition's time
};
// Each frame recognised on its own (a full search for one card), timed.
Recognised recogniseFrames(platform::CardRecogniser& recogniser, const std::vector<TestFrame>& frames);

// found[i]: the card number recognised in frames[i] (-1 none) with its corners.
Score scoreFrames(const std::vector<TestFrame>& frames, const std::vector<int>& found,
                  const std::vector<std::array<cv::Point2f, 4>>& corners);
double median(std::vector<double> values);
// The table: kind, frames, recall, wrong, unknown accepted, corner error median.
std::string formatScore(const Score& score);

}  // namespace sb::tracking_test
