/*
 * Runs the two commands as straight sequences that stop at the first error they cannot pass and
 * turn it into an exit code. Indexing goes from pictures to features to one data file. Recognition
 * loads an index, then puts the frames one after another through a single recogniser, reusing its
 * scratch picture and result list, and sums up the times at the end. A bad frame does not stop the
 * run.
 */
#include "platform/tracking/TrackerTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/tracking/CardIndexer.h"
#include "platform/tracking/CardRecogniser.h"

namespace sb::platform {

int indexCommand(const std::filesystem::path& imageDir, const std::filesystem::path& outFile) {
    auto pictures = readCardPictures(imageDir);
    if (!pictures) {
        std::fprintf(stderr, "sunbun-cards index: %s\n", pictures.error().message.c_str());
        return 1;
    }
    const TrackerData data = indexCards(*pictures);
    if (auto written = writeTrackerData(data, outFile); !written) {
        std::fprintf(stderr, "sunbun-cards index: %s\n", written.error().message.c_str());
        return 1;
    }
    std::size_t keypoints = 0;
    for (const CardFeatures& card : data.cards) keypoints += card.keypoints.size();
    std::printf("indexed %zu cards from %s into %s (%zu features)\n", data.cards.size(), imageDir.string().c_str(),
                outFile.string().c_str(), keypoints);
    std::fflush(stdout);
    return 0;
}

int recogniseCommand(const std::filesystem::path& dataFile, const std::vector<std::filesystem::path>& frames) {
    if (frames.empty()) {
        std::fprintf(stderr, "sunbun-cards recognise: give DATAFILE and at least one FRAME picture\n");
        return 2;
    }
    auto index = CardIndex::load(dataFile);
    if (!index) {
        std::fprintf(stderr, "sunbun-cards recognise: %s\n", index.error().message.c_str());
        return 1;
    }
    cv::setNumThreads(0);  // one thread, as the figures are quoted
    CardRecogniser recogniser(**index);
    std::vector<double> ms;
    std::vector<CardSighting> seen;
    cv::Mat scratch;
    int status = 0;
    for (const std::filesystem::path& frame : frames) {
        const cv::Mat grey = cv::imread(frame.string(), cv::IMREAD_GRAYSCALE);
        // An unreadable frame still gets its "-1" line, so the output keeps one line per frame. It
        // adds no time to the figures, and the exit code stays 1 even if later frames succeed.
        if (grey.empty()) {
            std::fprintf(stderr, "sunbun-cards recognise: %s cannot be read as a picture\n", frame.string().c_str());
            std::printf("%s -1\n", frame.string().c_str());
            status = 1;
            continue;
        }
        // The time covers analysisPicture and recognition, but not reading the file from disk.
        const auto start = std::chrono::steady_clock::now();
        double toPicture = 1;
        recogniser.recognise(analysisPicture(grey, scratch, toPicture), 1, seen);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (seen.empty()) {
            std::printf("%s -1\n", frame.string().c_str());
            continue;
        }
        // Corners are found in the analysis picture; toPicture brings them back to the frame's own
        // pixels.
        const auto c = scaleCorners(seen[0].corners, toPicture);
        std::printf("%s %d %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", frame.string().c_str(), seen[0].number, c[0].x,
                    c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
    }
    std::sort(ms.begin(), ms.end());
    // The index is cut to a whole number: 10 times at 0.99 give 9, the slowest; 150 give 148. The
    // min keeps q = 1 inside the list.
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    const double median = ms.empty() ? 0.0 : (ms.size() % 2 ? ms[ms.size() / 2] : 0.5 * (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]));
    std::printf("median_ms=%.3f p99_ms=%.3f\n", median, at(0.99));
    std::fflush(stdout);
    return status;
}

}  // namespace sb::platform
