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

// Every card's thumbnail tiles, each made zero-mean and of unit length (zero where
// flat), so that which cards a sighting looks like is a few dot products per card.
struct LookTiles {
    explicit LookTiles(const TrackerData& data);
    std::vector<float> tiles;  // card slot x tile x tile pixel
};

// How a candidate's look fares: of its distinct tiles in view, how many look alike;
// and how much more it looks like itself than like the other cards it most resembles
// there, over the tiles where the two differ (the printed set shares its layout and
// editions share their art, so only those tiles can tell them apart).
struct LookScore {
    int tilesInView = 0;
    int tilesAlike = 0;
    double margin = 1;  // the least, over the others compared; 0 when one cannot be told apart
};

// Warps `frame` (grey) by `cardToFrame` into the thumbnail of card `slot` of `data`
// and compares it; with `others`, against the cards it most resembles as well.
// `scratch` buffers are reused.
struct LookScratch {
    cv::Mat roi, patch, valid, ones;
    std::vector<float> patchTiles;
    std::vector<std::pair<float, int>> ranked;
};
LookScore compareLook(const cv::Mat& frame, const cv::Matx33d& cardToFrame, const TrackerData& data, int slot,
                      LookScratch& scratch, const LookTiles* others = nullptr);

}  // namespace sb::platform
