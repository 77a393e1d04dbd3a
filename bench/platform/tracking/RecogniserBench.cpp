// The card recogniser's speed on 640x480 frames with every card of the set indexed,
// one thread: a full search through the hash tables beside brute-force matching
// against every card's features on the same frames, and following a card once found.
//
// The cards: the printed set when SB_CARDS_DIR names its folder (BUILD/cards), else
// 200 made-up ones. Counters: recognised = share of frames whose card was found.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/tracking/CardIndexer.h"
#include "platform/tracking/CardRecogniser.h"
#include "tests/platform/tracking/CardScenes.h"

namespace {

using namespace sb::platform;
namespace tt = sb::tracking_test;

struct Fixture {
    std::vector<std::pair<int, cv::Mat>> pictures;
    std::unique_ptr<CardIndex> index;
    std::vector<tt::TestFrame> frames;
    std::vector<cv::Mat> grey;

    Fixture() {
        cv::setNumThreads(0);
        if (const char* dir = std::getenv("SB_CARDS_DIR")) {
            if (auto read = readCardPictures(dir)) pictures = std::move(*read);
        }
        if (pictures.empty())
            for (int n = 0; n < 200; ++n) pictures.emplace_back(n, tt::makeCardPicture(n));
        index = std::make_unique<CardIndex>(indexCards(pictures));
        // Cards as a child shows them: every kind of frame but clutter and unknown cards.
        frames = tt::makeTestSet(pictures, {pictures[0]}, 6, 99);
        std::erase_if(frames, [](const tt::TestFrame& f) { return !f.known; });
        for (const auto& f : frames) {
            cv::Mat g;
            cv::cvtColor(f.image, g, cv::COLOR_BGR2GRAY);
            grey.push_back(g);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void recogniseFrames(benchmark::State& state, bool bruteForce) {
    Fixture& f = fixture();
    RecogniserOptions options;
    options.bruteForceSearch = bruteForce;
    CardRecogniser recogniser(*f.index, options);
    std::vector<CardSighting> seen;
    std::size_t i = 0, found = 0, frames = 0;
    for (auto _ : state) {
        recogniser.recognise(f.grey[i], 1, seen);
        found += !seen.empty() && seen[0].number == f.frames[i].card;
        ++frames;
        i = (i + 1) % f.grey.size();
    }
    state.counters["cards"] = double(f.index->cardCount());
    state.counters["recognised"] = double(found) / double(frames);
}

void BM_RecogniseIndexed(benchmark::State& state) { recogniseFrames(state, false); }
void BM_RecogniseBruteForce(benchmark::State& state) { recogniseFrames(state, true); }

// A card moving a few pixels a frame, followed after it was found once. Counters: the
// share of frames it was followed, kept by flow alone, and searched in full.
void BM_FollowOnceFound(benchmark::State& state) {
    Fixture& f = fixture();
    std::mt19937 rng(5);
    const cv::Mat backdrop = tt::makeClutter({640, 480}, rng);
    const cv::Mat& card = f.pictures[7].second;
    std::vector<cv::Mat> moving;
    for (int k = 0; k < 30; ++k) {
        cv::Mat frame = backdrop.clone();
        const float x = 150.0f + 3 * k, y = 70.0f + k;
        const std::array<cv::Point2f, 4> quad = {cv::Point2f(x, y), cv::Point2f(x + 230, y + 10), cv::Point2f(x + 235, y + 330),
                                                 cv::Point2f(x - 5, y + 320)};
        tt::drawCardAt(frame, card, quad);
        cv::Mat g;
        cv::cvtColor(frame, g, cv::COLOR_BGR2GRAY);
        moving.push_back(g);
    }
    CardRecogniser recogniser(*f.index);
    std::vector<CardSighting> seen;
    recogniser.follow(moving[0], 1, false, seen);
    std::size_t i = 1, followed = 0, frames = 0;
    const std::uint64_t searchesBefore = recogniser.fullSearches(), flowedBefore = recogniser.flowed();
    for (auto _ : state) {
        // Back and forth, so the card never jumps.
        const std::size_t n = moving.size();
        recogniser.follow(moving[i < n ? i : 2 * n - 2 - i], 1, false, seen);
        followed += seen.size() == 1 && !seen[0].carried;
        ++frames;
        i = (i + 1) % (2 * n - 2);
    }
    state.counters["followed"] = double(followed) / double(frames);
    state.counters["full_searches"] = double(recogniser.fullSearches() - searchesBefore) / double(frames);
    state.counters["by_flow"] = double(recogniser.flowed() - flowedBefore) / double(frames);
}

}  // namespace

BENCHMARK(BM_RecogniseIndexed)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RecogniseBruteForce)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FollowOnceFound)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
