#include "platform/tracking/CardPicture.h"

#include <opencv2/imgproc.hpp>

namespace sb::platform {

void drawCardAt(cv::Mat& frame, const cv::Mat& picture, const std::array<cv::Point2f, 4>& quad) {
    // Pixel centres: the picture's outer edges lie half a pixel beyond its corner pixels.
    const cv::Point2f from[4] = {{-0.5f, -0.5f}, {picture.cols - 0.5f, -0.5f}, {picture.cols - 0.5f, picture.rows - 0.5f},
                                 {-0.5f, picture.rows - 0.5f}};
    cv::warpPerspective(picture, frame, cv::getPerspectiveTransform(from, quad.data()), frame.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
}

std::array<cv::Point2f, 4> quadAt(float x, float y, float width, float height) {
    return {cv::Point2f(x, y), cv::Point2f(x + width, y), cv::Point2f(x + width, y + height), cv::Point2f(x, y + height)};
}

}  // namespace sb::platform
