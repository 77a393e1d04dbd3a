#pragma once
// A card's look at low resolution: its thumbnail (the picture squeezed into a
// kThumbSide square) compared tile by tile with what a homography says the camera
// sees there. Features alone can be fooled by a card that shares a name or a corner
// of art with a known one; its look across the tiles that tell cards apart cannot.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/tracking/TrackerData.h"

namespace sb::platform {

// The thumbnail of a grey card picture (kThumbSide x kThumbSide).
std::vector<std::uint8_t> cardThumbnail(const cv::Mat& grey);

// Normalised correlation of tile `tile` of two thumbnails, over the pixels `valid`
// marks (null: all); 0 for a flat tile or when under half its pixels are valid.
double tileCorrelation(const std::uint8_t* a, const std::uint8_t* b, int tile, const std::uint8_t* valid = nullptr);

// How a candidate's look fares: of its distinct tiles in view, how many look alike.
struct LookScore {
    int tilesInView = 0;
    int tilesAlike = 0;
};

// Warps `frame` (grey) by `cardToFrame` into the card's thumbnail and compares the
// distinct tiles in view. `scratch` buffers are reused.
struct LookScratch {
    cv::Mat roi, patch, valid, ones;
};
LookScore compareLook(const cv::Mat& frame, const cv::Matx33d& cardToFrame, const CardFeatures& card, LookScratch& scratch);

}  // namespace sb::platform
