#pragma once
// Camera pictures of cards lying on a desk, for `sunbun-cards frames`: a folder the
// game's `--camera` plays in name order, so the autoplay (or a person trying the
// scanner without a printer) can scan cards with no camera. Each card is seen for a
// couple of seconds, lying a little tilted away and moving slightly, as a card held
// down by a child's hand does; then the desk alone for a moment, as the hand takes
// the card away before it puts down the next (a tracker that follows a card in view
// would take a card swapped in its place for the one before).

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/core/Result.h"

namespace cards {

inline constexpr int kFrameWidth = 640, kFrameHeight = 480;
inline constexpr int kFramesPerCard = 60;  // two seconds at the camera's 30 pictures a second
inline constexpr int kEmptyFrames = 15;    // the desk alone after each card

// The desk (640x480 BGR): wood grain, a mug and a sheet of paper; the same every time.
cv::Mat deskPicture();

// Picture `index` (0-based) of `count` showing `card` on `desk`: the card's corners
// drift on a small loop with a little turn, so no two pictures in a row are alike.
cv::Mat cardOnDesk(const cv::Mat& desk, const cv::Mat& card, int index, int count);

// Writes OUTDIR/frame_NNNN.png: for each card in `cards` (picture files, read as they
// are) kFramesPerCard pictures of it, then kEmptyFrames of the desk. Returns the
// number of pictures written; an error names a card picture that cannot be read or
// the folder that cannot be written.
sb::Result<int> writeFrames(const std::filesystem::path& outDir, const std::vector<std::filesystem::path>& cards);

}  // namespace cards
