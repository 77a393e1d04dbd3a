/*
 * Turns card pictures into tracker data: ORB keypoints with their descriptors, a small thumbnail,
 * and a mask of the thumbnail tiles that set a card apart. readCardPictures() supplies numbered
 * pictures, and indexCards() runs extractCardFeatures() on each, sorts the cards, marks their
 * distinct tiles and then drops keypoints that recur across cards. Throughout, keypoint k of a
 * card owns the k-th run of kDescriptorBytes in its descriptors, so the two arrays must always
 * change together.
 */
#include "platform/tracking/CardIndexer.h"

#include "platform/tracking/CardLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace sb::platform {

namespace {

// A picture that is already grey is not copied: the result shares its pixels with the caller's, so
// it must only be read.
cv::Mat toGrey(const cv::Mat& picture) {
    cv::Mat grey;
    if (picture.channels() == 4) cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    else if (picture.channels() == 3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else grey = picture;
    return grey;
}

int hamming(const std::uint8_t* a, const std::uint8_t* b) { return cv::hal::normHamming(a, b, int(kDescriptorBytes)); }

// A tile tells its card apart unless it has texture in common with the same tile of
// needOthers other cards (or no texture at all).
void markDistinctTiles(TrackerData& data, int needOthers) {
    constexpr int kTiles = kThumbTiles * kThumbTiles;
    for (CardFeatures& card : data.cards) {
        card.distinctTiles = 0;
        for (int t = 0; t < kTiles; ++t) {
            // A textured tile correlates with itself at 1 and a flat one gives 0, so this tests
            // for texture alone.
            if (tileCorrelation(card.thumbnail.data(), card.thumbnail.data(), t) <= 0) continue;  // flat
            int alike = 0;
            for (const CardFeatures& other : data.cards)
                if (&other != &card && tileCorrelation(card.thumbnail.data(), other.thumbnail.data(), t) >= 0.8) ++alike;
            // With needOthers at 3, two look-alikes still leave the tile distinct and three do
            // not. Below 1 there is no other card to compare with, so every textured tile counts.
            // One bit per tile limits the mask to 64 tiles.
            if (needOthers < 1 || alike < needOthers) card.distinctTiles |= std::uint64_t(1) << t;
        }
    }
}

}  // namespace

// Keypoints are sought in a copy resized to options.featureSide but stored in the picture's own
// pixels. The picture must not be empty, as the scale divides by its longer side.
CardFeatures extractCardFeatures(const cv::Mat& picture, int number, const IndexerOptions& options) {
    CardFeatures card;
    card.number = number;
    card.width = picture.cols;
    card.height = picture.rows;
    const cv::Mat grey = toGrey(picture);
    // A long side of 1024 with featureSide 512 gives 0.5; one of 256 gives 2, an enlargement.
    const double scale = double(options.featureSide) / std::max(picture.cols, picture.rows);
    cv::Mat work;
    cv::resize(grey, work, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);

    // A finer pyramid than a frame's: a card seen small matches the picture's upper levels.
    auto orb = cv::ORB::create(options.featuresPerCard, 1.2f, 10, 15, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    orb->detectAndCompute(work, cv::noArray(), keypoints, descriptors);
    for (std::size_t i = 0; i < keypoints.size(); ++i) {
        // The half pixel keeps centres aligned: at scale 0.5, x = 10 becomes 10.5 / 0.5 - 0.5 =
        // 20.5, the middle of the picture's pixels 20 and 21.
        const cv::KeyPoint& k = keypoints[i];
        // Back in the picture's pixels (centres at integers in both).
        const float x = float((k.pt.x + 0.5) / scale - 0.5), y = float((k.pt.y + 0.5) / scale - 0.5);
        if (x < -0.5f || y < -0.5f || x > card.width - 0.5f || y > card.height - 0.5f) continue;
        // ORB's size is in resized pixels and is scaled back too, while the octave remains a level
        // of the resized picture's pyramid. A negative angle means none was computed and is stored
        // as 0.
        card.keypoints.push_back({x, y, float(k.size / scale), k.angle < 0 ? 0 : k.angle, std::uint8_t(k.octave)});
        // Rows are read by i, not by the count kept so far, because keypoints skipped above still
        // have a row.
        const std::uint8_t* row = descriptors.ptr<std::uint8_t>(int(i));
        card.descriptors.insert(card.descriptors.end(), row, row + kDescriptorBytes);
    }
    card.thumbnail = cardThumbnail(grey);
    return card;
}

TrackerData indexCards(const std::vector<std::pair<int, cv::Mat>>& pictures, const IndexerOptions& options) {
    TrackerData data;
    for (const auto& [number, picture] : pictures) data.cards.push_back(extractCardFeatures(picture, number, options));
    // Sorting comes before anything refers to a card by position; CardIndex::slotOf() also relies
    // on this order for its binary search.
    std::sort(data.cards.begin(), data.cards.end(), [](const auto& a, const auto& b) { return a.number < b.number; });

    // Shared features: a keypoint with a look-alike at the same place (relative to the
    // card's size) on several other cards. Found through a grid of places, so each
    // keypoint meets only its neighbours.
    constexpr int kGrid = 48;
    // This must stay below the width of a grid cell, 1/48 or about 0.021; otherwise a look-alike
    // could lie beyond the adjacent cells searched below.
    constexpr float kNear = 0.012f;  // of the card's width and height
    constexpr int kAlike = 48;       // descriptor bits that may differ
    // Two cards give 1, three give 2, and four or more give 3, so in a small set a feature must
    // recur on all the other cards to be dropped.
    const int needOthers = std::min<int>(3, int(data.cards.size()) - 1);
    markDistinctTiles(data, needOthers);
    if (needOthers < 1) return data;
    struct At {
        int card, keypoint;
        float u, v;
    };
    std::vector<std::vector<At>> cells(kGrid * kGrid);
    for (int c = 0; c < int(data.cards.size()); ++c) {
        const CardFeatures& card = data.cards[c];
        for (int k = 0; k < int(card.keypoints.size()); ++k) {
            // Places are fractions of the card's size, so pictures of different sizes can be
            // compared. The outer edge at -0.5 maps to 0.
            const float u = (card.keypoints[k].x + 0.5f) / card.width, v = (card.keypoints[k].y + 0.5f) / card.height;
            // A keypoint on the far edge has u = 1, which would give cell 48; the clamp puts it in
            // 47.
            const int gx = std::clamp(int(u * kGrid), 0, kGrid - 1), gy = std::clamp(int(v * kGrid), 0, kGrid - 1);
            cells[gy * kGrid + gx].push_back({c, k, u, v});
        }
    }
    // Marks are gathered first and applied after the whole search: removing keypoints during it
    // would invalidate the indices held in the cells and hide features from cards compared later.
    std::vector<std::vector<char>> shared(data.cards.size());
    for (std::size_t c = 0; c < data.cards.size(); ++c) shared[c].assign(data.cards[c].keypoints.size(), 0);
    std::vector<int> others;
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx)
            for (const At& a : cells[gy * kGrid + gx]) {
                others.clear();
                const std::uint8_t* da = &data.cards[a.card].descriptors[std::size_t(a.keypoint) * kDescriptorBytes];
                for (int ny = std::max(0, gy - 1); ny <= std::min(kGrid - 1, gy + 1); ++ny)
                    for (int nx = std::max(0, gx - 1); nx <= std::min(kGrid - 1, gx + 1); ++nx)
                        for (const At& b : cells[ny * kGrid + nx]) {
                            if (b.card == a.card || std::abs(b.u - a.u) > kNear || std::abs(b.v - a.v) > kNear) continue;
                            // A card counts once however many of its keypoints match, since the
                            // threshold is in cards.
                            if (std::find(others.begin(), others.end(), b.card) != others.end()) continue;
                            const std::uint8_t* db =
                                &data.cards[b.card].descriptors[std::size_t(b.keypoint) * kDescriptorBytes];
                            if (hamming(da, db) <= kAlike) others.push_back(b.card);
                        }
                // Only this keypoint is marked; its look-alikes are judged in their own turn,
                // against their own neighbours.
                if (int(others.size()) >= needOthers) shared[a.card][a.keypoint] = 1;
            }
    for (std::size_t c = 0; c < data.cards.size(); ++c) {
        CardFeatures& card = data.cards[c];
        std::size_t kept = 0;
        for (std::size_t k = 0; k < card.keypoints.size(); ++k) {
            if (shared[c][k]) continue;
            // Compacts in place: if keypoint 1 of four is shared, 2 moves to 1 and 3 to 2. As kept
            // never passes k, nothing is overwritten before it is read.
            card.keypoints[kept] = card.keypoints[k];
            // Until the first keypoint is dropped, source and destination are the same bytes,
            // which memcpy does not permit.
            std::memmove(&card.descriptors[kept * kDescriptorBytes], &card.descriptors[k * kDescriptorBytes],
                         kDescriptorBytes);
            ++kept;
        }
        card.keypoints.resize(kept);
        card.descriptors.resize(kept * kDescriptorBytes);
    }
    return data;
}

Result<std::vector<std::pair<int, cv::Mat>>> readCardPictures(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return makeError("card pictures: " + folder.string() + " is not a folder; give the folder holding card_NNN.png");
    // The whole name must match, so card_7.png is ignored. At most four digits also keeps
    // std::stoi within range.
    static const std::regex name(R"(card_(\d{3,4})\.png)");
    // The map yields the pictures in number order and holds each number once, as indexCards()
    // requires: card_012.png and card_0012.png are both 12, and only one of them remains.
    std::map<int, std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && std::regex_match(file, m, name)) files[std::stoi(m[1].str())] = entry.path();
    }
    if (files.empty())
        return makeError("card pictures: no card_NNN.png in " + folder.string() +
                         "; make them with `sunbun-cards art " + folder.string() + "`");
    std::vector<std::pair<int, cv::Mat>> pictures;
    for (const auto& [number, path] : files) {
        cv::Mat picture = cv::imread(path.string(), cv::IMREAD_COLOR);
        // One unreadable picture fails the whole read, so that no index is built with a card
        // silently absent.
        if (picture.empty()) return makeError("card picture " + path.string() + " cannot be read as a PNG picture");
        pictures.emplace_back(number, std::move(picture));
    }
    return pictures;
}

}  // namespace sb::platform
