#pragma once
// Preparing tracker data from card pictures (the work of `sunbun-cards index`): the
// features of each picture at several scales, keeping those that tell the card
// apart. Features that recur at the same place on several cards (the shared printed
// layout: frame, banner, badge) are dropped, as they say nothing about which card is
// seen and would let an unknown card of the same layout pass for a known one.

#include <filesystem>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/core/Result.h"
#include "platform/tracking/TrackerData.h"

namespace sb::platform {

struct IndexerOptions {
    int featuresPerCard = 700;  // ORB keypoints sought per card picture
    int featureSide = 512;      // the picture's long side (pixels) while features are taken
};

// The features of one picture (BGR, BGRA or grey), as stored for card `number`, before
// the shared ones are dropped.
CardFeatures extractCardFeatures(const cv::Mat& picture, int number, const IndexerOptions& options = {});

// The tracker data of a set of (card number, picture): features of each, those shared
// by several cards dropped; cards sorted by number. Numbers must be unique.
TrackerData indexCards(const std::vector<std::pair<int, cv::Mat>>& pictures, const IndexerOptions& options = {});

// Every card_NNN.png in `folder` (other files are ignored); an error names the folder
// or a picture that cannot be read, or a folder without card pictures.
Result<std::vector<std::pair<int, cv::Mat>>> readCardPictures(const std::filesystem::path& folder);

}  // namespace sb::platform
