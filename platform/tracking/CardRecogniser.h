#pragma once
// Recognising printed cards in camera pictures, single-threaded: the heart of the
// card tracker, also run by `sunbun-cards recognise` and the benchmarks.
//
// A CardIndex holds a loaded set of card features and the search structure over all
// of them (locality-sensitive hash tables over the binary descriptors: rows whose
// sampled bits agree share a bucket; built at load, a fraction of a second). A
// CardRecogniser works on one index: recognise() searches a whole picture
// (candidates by descriptor votes, then a RANSAC homography per candidate checked
// for enough inliers and a sane card shape, then refined on more matches);
// follow() is the frame-to-frame path once cards are found: points inside each card
// flow from the previous picture to this one (pyramidal Lucas-Kanade), a homography
// is fitted to them and checked like a sighting's (shape, enough points, the card's
// look); when that fails, features near the card's last place are matched against
// that card alone, and when that fails too, or every so often, the whole picture is
// searched (which also notices a card swapped for another in the same place).
// Extended tracking carries a lost card's corners on briefly. Not thread-safe: one
// recogniser per thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <opencv2/core.hpp>

#include "engine/core/Result.h"
#include "platform/tracking/TrackerData.h"

namespace sb::platform {

struct LookTiles;
struct HashTables;

class CardIndex {
public:
    explicit CardIndex(TrackerData data);
    ~CardIndex();
    CardIndex(const CardIndex&) = delete;
    CardIndex& operator=(const CardIndex&) = delete;

    static Result<std::unique_ptr<CardIndex>> load(const std::filesystem::path& file);

    const TrackerData& data() const { return m_data; }
    std::size_t cardCount() const { return m_data.cards.size(); }
    // Index into data().cards of card `number`, -1 when the set has none.
    int slotOf(int number) const;

    // All descriptors of all cards, one row each, and for each row its card slot and
    // keypoint number.
    const cv::Mat& descriptors() const { return m_all; }
    const std::vector<std::int32_t>& rowCard() const { return m_rowCard; }
    const std::vector<std::int32_t>& rowKeypoint() const { return m_rowKeypoint; }
    // The descriptors of one card (rows of descriptors()).
    cv::Mat cardDescriptors(int slot) const;
    const HashTables& hashes() const { return *m_hashes; }
    const LookTiles& look() const { return *m_look; }

private:
    TrackerData m_data;
    cv::Mat m_all;
    std::vector<std::int32_t> m_rowCard, m_rowKeypoint, m_firstRow;
    std::unique_ptr<HashTables> m_hashes;
    std::unique_ptr<LookTiles> m_look;
};

// One card found in a picture.
struct CardSighting {
    int number = -1;                      // card number
    std::array<cv::Point2f, 4> corners{}; // picture's outer corners TL, TR, BR, BL in frame pixels
    cv::Matx33d homography;               // card picture pixels -> frame pixels
    int inliers = 0;                      // matches agreeing with the homography
    bool carried = false;                 // extended tracking: not seen, corners carried on
};

struct RecogniserOptions {
    int frameFeatures = 1000;       // keypoints sought in a full search
    int frameLevels = 6;            // the frame's pyramid (the cards' own covers the scales)
    int candidates = 3;             // cards verified per full search
    int minVotes = 6;               // index votes a card needs to be verified
    int minInliers = 14;            // inliers needed to accept a card
    int refollowEvery = 15;         // follow(): a full search at least this often (frames)
    int extendedFrames = 45;        // follow() with extended: how long a lost card is carried
    bool bruteForceSearch = false;  // candidates by matching every indexed feature, not the hash
                                    // tables (the benchmarks' yardstick)
};

class CardRecogniser {
public:
    explicit CardRecogniser(const CardIndex& index, RecogniserOptions options = {});
    ~CardRecogniser();

    // Only these card numbers may be reported (the trackables of the set); empty: all.
    void setAllowed(const std::vector<int>& numbers);

    // Searches the whole grey picture for up to `maxCards` cards, strongest first.
    void recognise(const cv::Mat& grey, int maxCards, std::vector<CardSighting>& out);

    // The next picture of a sequence: follows the cards of the previous call, searching
    // anew when none is followed or every refollowEvery frames. `extended` carries a
    // lost card on (carried = true) for up to extendedFrames calls.
    void follow(const cv::Mat& grey, int maxCards, bool extended, std::vector<CardSighting>& out);
    // Forgets the followed cards (the next follow() searches).
    void reset();

    // How many of the last follow() calls ran a full search (for tests and benchmarks).
    std::uint64_t fullSearches() const { return m_fullSearches; }
    // How many followed cards the last follow() calls kept by flow alone.
    std::uint64_t flowed() const { return m_flowed; }

private:
    struct Work;  // scratch buffers reused from call to call
    struct Followed {
        CardSighting card;
        int lostFor = 0;                     // calls since last seen
        std::vector<cv::Point2f> onCard;     // flowed points in card picture pixels...
        std::vector<cv::Point2f> inFrame;    // ...and where they were in the previous picture
        std::size_t seeded = 0;              // points when last seeded
    };

    bool verify(const cv::Mat& grey, int slot, const std::vector<cv::KeyPoint>& keypoints,
                const std::vector<cv::DMatch>& matches, bool following, CardSighting& out);
    bool trackOne(const cv::Mat& grey, CardSighting& card);
    bool flowOne(const cv::Mat& grey, Followed& followed);
    void seedPoints(const cv::Mat& grey, Followed& followed);

    const CardIndex& m_index;
    RecogniserOptions m_options;
    std::vector<char> m_allowed;  // by card slot; empty: all allowed
    std::unique_ptr<Work> m_work;

    std::vector<Followed> m_followed;
    std::vector<CardSighting> m_seen;  // the last full search's cards
    std::vector<cv::Mat> m_pyramid, m_previousPyramid;  // this picture's and the last one's, for the flow
    bool m_havePrevious = false;
    int m_sinceSearch = 0;
    std::uint64_t m_fullSearches = 0;
    std::uint64_t m_flowed = 0;
};

// Pictures wider than this are analysed at this width (the features' scales and the
// speed are tuned for it).
inline constexpr int kAnalysisWidth = 640;
// `grey` itself, or shrunk into `scratch` to kAnalysisWidth; returns the factor from
// the analysed picture's pixels to the given picture's.
const cv::Mat& analysisPicture(const cv::Mat& grey, cv::Mat& scratch, double& toPicture);
// Corners of the analysed picture in the given picture's pixels (centres at integers).
std::array<cv::Point2f, 4> scaleCorners(const std::array<cv::Point2f, 4>& corners, double toPicture);

// The card picture's outer corners, TL TR BR BL, in its own pixels (centres at integers).
std::array<cv::Point2f, 4> cardOuterCorners(int width, int height);

// The pose of a card seen with these corners, by the ImageTracker's convention (camera
// space: right-handed, metres, looking down -z, +y up; the card's frame at its
// centre, +x right, +y top, +z out of its face). The camera is a pinhole guessed from
// the picture size and a horizontal field of view; the card is cardWidthMetres wide.
glm::mat4 cardPose(const std::array<cv::Point2f, 4>& corners, int cardWidth, int cardHeight, int frameWidth,
                   int frameHeight, float horizontalFovDegrees = 60.0f, float cardWidthMetres = 0.063f);

}  // namespace sb::platform
