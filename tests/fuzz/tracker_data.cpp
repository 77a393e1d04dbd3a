// The card tracker's data file (sunbun-cards index writes it; the scanner loads it).
// What reads is the one serialisation of its bytes, and whatever reads can be
// searched: the index builds over it and a picture is recognised against it.

#include "tests/fuzz/FuzzCheck.h"

#include <opencv2/core.hpp>

#include "platform/tracking/CardRecogniser.h"
#include "platform/tracking/TrackerData.h"

SB_FUZZ_TARGET {
    auto parsed = sb::platform::parseTrackerData({data, size}, "fuzz.trk");
    if (!parsed) {
        sb::fuzz::check(parsed.error().message.find("fuzz.trk") != std::string::npos, "a refusal names the file",
                        parsed.error().message);
        return 0;
    }
    const std::vector<std::uint8_t> again = sb::platform::serialiseTrackerData(*parsed);
    sb::fuzz::check(again.size() == size && std::equal(again.begin(), again.end(), data),
                    "what reads writes back the same bytes");

    // A small textured picture, the same every time, so keypoints are found.
    static const cv::Mat picture = [] {
        cv::Mat m(120, 160, CV_8U);
        cv::RNG rng(7);
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
        return m;
    }();
    sb::platform::CardIndex index(std::move(*parsed));
    sb::platform::CardRecogniser recogniser(index);
    std::vector<sb::platform::CardSighting> seen;
    recogniser.recognise(picture, 4, seen);
    for (const auto& s : seen) sb::fuzz::check(index.slotOf(s.number) >= 0, "a recognised card is in the data");
    return 0;
}
