#pragma once
// Drawing a card's picture into a camera picture at given corners: how made-up
// camera frames show a card (the tracker's tests and benchmarks, and the frames
// `sunbun-cards frames` writes for the autoplay's scanner). Pure functions.

#include <array>

#include <opencv2/core.hpp>

namespace sb::platform {

// `picture` drawn over `frame` with its outer corners (TL TR BR BL) at `quad`
// (frame pixels); the frame outside the quad is left as it was.
void drawCardAt(cv::Mat& frame, const cv::Mat& picture, const std::array<cv::Point2f, 4>& quad);

// An upright rectangle's corners TL TR BR BL.
std::array<cv::Point2f, 4> quadAt(float x, float y, float width, float height);

}  // namespace sb::platform
