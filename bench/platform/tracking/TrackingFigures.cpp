// The card recogniser's accuracy table: a test set of frames made from card pictures
// (tilted, small, near, turned, partial, blurred, noisy, badly lit, fingers over
// them, clutter alone, and cards outside the indexed set), recognised one frame at a
// time on one thread; prints recall, wrong identifications, accepted unknown cards
// and the corner error per kind of frame, and the recognition time.
//
//   tracking_figures [--cards DIR] [--known N] [--unknown M] [--per-kind K] [--seed S]
//
// DIR: a folder of card_NNN.png (the printed set, e.g. BUILD/cards); without it,
// made-up cards. The first N cards are indexed, the next M are shown as unknown.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <opencv2/core/utility.hpp>

#include "platform/tracking/CardIndexer.h"
#include "platform/tracking/CardRecogniser.h"
#include "tests/platform/tracking/CardScenes.h"

namespace tt = sb::tracking_test;
using sb::platform::CardIndex;
using sb::platform::CardRecogniser;

int main(int argc, char** argv) {
    std::string cards;
    int known = 200, unknown = 20, perKind = 40;
    std::uint32_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--cards") cards = argv[i + 1];
        else if (flag == "--known") known = std::atoi(argv[i + 1]);
        else if (flag == "--unknown") unknown = std::atoi(argv[i + 1]);
        else if (flag == "--per-kind") perKind = std::atoi(argv[i + 1]);
        else if (flag == "--seed") seed = std::uint32_t(std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "tracking_figures: unknown flag %s\n", argv[i]);
            return 2;
        }
    }
    cv::setNumThreads(0);
    std::vector<std::pair<int, cv::Mat>> pictures;
    if (!cards.empty()) {
        auto read = sb::platform::readCardPictures(cards);
        if (!read) {
            std::fprintf(stderr, "tracking_figures: %s\n", read.error().message.c_str());
            return 1;
        }
        pictures = std::move(*read);
    } else {
        for (int n = 0; n < known + unknown; ++n) pictures.emplace_back(n, tt::makeCardPicture(n));
    }
    if (int(pictures.size()) < known + unknown || known < 1 || unknown < 1) {
        std::fprintf(stderr, "tracking_figures: %zu pictures, need --known + --unknown (%d)\n", pictures.size(), known + unknown);
        return 1;
    }
    // Unknown cards spread through the set, not its tail only.
    std::vector<std::pair<int, cv::Mat>> indexed, outside;
    const int stride = std::max(1, (known + unknown) / unknown);
    for (int i = 0; i < known + unknown; ++i)
        (int(outside.size()) < unknown && i % stride == stride - 1 ? outside : indexed).push_back(pictures[std::size_t(i)]);

    const auto t0 = std::chrono::steady_clock::now();
    CardIndex index(sb::platform::indexCards(indexed));
    const auto t1 = std::chrono::steady_clock::now();
    const std::vector<tt::TestFrame> frames = tt::makeTestSet(indexed, outside, perKind, seed);
    CardRecogniser recogniser(index);
    const tt::Recognised r = tt::recogniseFrames(recogniser, frames);
    const std::vector<int>& found = r.found;
    std::printf("%d cards indexed (%s), %d unknown, %zu frames 640x480, seed %u; index built in %.0f ms\n\n",
                int(indexed.size()), cards.empty() ? "made-up pictures" : cards.c_str(), int(outside.size()),
                frames.size(), seed, std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::fputs(tt::formatScore(tt::scoreFrames(frames, found, r.corners)).c_str(), stdout);
    // Every frame where a card was given for another (or for none), to look into.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (found[i] >= 0 && (found[i] != frames[i].card || !frames[i].known))
            std::printf("frame %zu (%s): showed %s card %d, recognised card %d\n", i, frames[i].kind.c_str(),
                        frames[i].known ? "known" : "unknown", frames[i].card, found[i]);
    std::vector<double> sorted = r.millis;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nrecognition per frame, one thread: median %.2f ms, p99 %.2f ms\n", tt::median(r.millis),
                sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)]);
    return 0;
}
