/*
 * Judges whether a patch of a camera frame looks like a given card by correlating small grey
 * thumbnails tile by tile. compareLook() warps the frame into thumbnail space, counts the card's
 * distinct tiles that look alike and, when given LookTiles, also weighs the card against its
 * closest rivals. The rivals are picked by cheap dot products over normalised tiles and then
 * compared by tileCorrelation(), which can leave out pixels outside the frame. Working buffers
 * live in the caller's LookScratch and are overwritten by each call.
 */
#include "platform/tracking/CardLook.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace sb::platform {

namespace {
constexpr int kTileSide = kThumbSide / kThumbTiles;
constexpr double kAlike = 0.45;  // tile correlation counted as the same look
}  // namespace

// The picture is squeezed to a square without keeping its proportions; compareLook() allows for
// that with separate factors for width and height.
std::vector<std::uint8_t> cardThumbnail(const cv::Mat& grey) {
    cv::Mat thumb;
    cv::resize(grey, thumb, cv::Size(kThumbSide, kThumbSide), 0, 0, cv::INTER_AREA);
    // compareLook() blurs its warped patch with the same kernel and sigma. Change both together,
    // and index the cards again, or the two sides will differ in sharpness.
    cv::GaussianBlur(thumb, thumb, cv::Size(3, 3), 0.8);
    return std::vector<std::uint8_t>(thumb.begin<std::uint8_t>(), thumb.end<std::uint8_t>());
}

// Gathers the sums in one pass and derives the correlation from them, so brightness and contrast
// cancel out. For pixels 10, 20 against 110, 130: ca = 500 - 450 = 50, cb = 29000 - 28800 = 200,
// the shared term is 3700 - 3600 = 100, and 100 / sqrt(50 * 200) = 1.
double tileCorrelation(const std::uint8_t* a, const std::uint8_t* b, int tile, const std::uint8_t* valid) {
    const int x0 = (tile % kThumbTiles) * kTileSide, y0 = (tile / kThumbTiles) * kTileSide;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (int y = y0; y < y0 + kTileSide; ++y)
        for (int x = x0; x < x0 + kTileSide; ++x) {
            const int i = y * kThumbSide + x;
            if (valid && !valid[i]) continue;
            const double va = a[i], vb = b[i];
            sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
            ++n;
        }
    if (n < kTileSide * kTileSide / 2) return 0;
    // These are n times the variances, which is why the limit below is 16 * n, for a deviation of
    // 4.
    const double ca = saa - sa * sa / n, cb = sbb - sb * sb / n;
    // A tile without texture (standard deviation under 4 grey levels) says nothing.
    if (ca < 16.0 * n || cb < 16.0 * n) return 0;
    return (sab - sa * sb / n) / std::sqrt(ca * cb);
}

namespace {

// Tile sets are kept as bits of a 64-bit mask, so this must not exceed 64.
constexpr int kTiles = kThumbTiles * kThumbTiles;
constexpr int kTilePixels = kTileSide * kTileSide;
constexpr int kCompared = 3;       // the most resembling other cards weighed against the candidate
// The same bound by which markDistinctTiles() in the indexer calls two tiles alike.
constexpr double kDiffer = 0.8;    // two cards' tiles correlating less than this differ

// Tile `t` of a thumbnail, zero-mean and of unit length (all zero where flat).
void normalisedTile(const std::uint8_t* thumb, int t, float* out) {
    const int x0 = (t % kThumbTiles) * kTileSide, y0 = (t / kThumbTiles) * kTileSide;
    double sum = 0;
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) sum += thumb[(y0 + y) * kThumbSide + x0 + x];
    const double mean = sum / kTilePixels;
    double norm = 0;
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) {
            const double v = thumb[(y0 + y) * kThumbSide + x0 + x] - mean;
            out[y * kTileSide + x] = float(v);
            norm += v * v;
        }
    // The flatness limit matches tileCorrelation()'s, so the dot product of two tiles made here
    // equals their correlation over all pixels.
    const double scale = norm < 16.0 * kTilePixels ? 0.0 : 1.0 / std::sqrt(norm);  // flat: says nothing
    for (int i = 0; i < kTilePixels; ++i) out[i] = float(out[i] * scale);
}

}  // namespace

// A card whose thumbnail has another size keeps its zeros and so scores 0 in the ranking. Tiles
// are found by card slot, so compareLook() must get the same data this was built from.
LookTiles::LookTiles(const TrackerData& data) : tiles(data.cards.size() * kTiles * kTilePixels, 0.0f) {
    for (std::size_t c = 0; c < data.cards.size(); ++c)
        if (data.cards[c].thumbnail.size() == std::size_t(kThumbSide) * kThumbSide)
            for (int t = 0; t < kTiles; ++t)
                normalisedTile(data.cards[c].thumbnail.data(), t, &tiles[(c * kTiles + std::size_t(t)) * kTilePixels]);
}

LookScore compareLook(const cv::Mat& frame, const cv::Matx33d& cardToFrame, const TrackerData& data, int slot,
                      LookScratch& s, const LookTiles* others) {
    LookScore score;
    const CardFeatures& card = data.cards[std::size_t(slot)];
    if (card.thumbnail.size() != std::size_t(kThumbSide) * kThumbSide) return score;
    // Thumbnail pixel -> card pixel -> frame pixel (pixel centres at integers throughout).
    const cv::Matx33d thumbToCard(double(card.width) / kThumbSide, 0, 0.5 * card.width / kThumbSide - 0.5, 0,
                                  double(card.height) / kThumbSide, 0.5 * card.height / kThumbSide - 0.5, 0, 0, 1);
    // The rightmost matrix applies first. With 10 card pixels to a thumbnail pixel, thumbnail x =
    // 0 lands on 0.5 * 10 - 0.5 = 4.5, the centre of card pixels 0 to 9.
    cv::Matx33d toFrame = cardToFrame * thumbToCard;

    // Where the card is large in the frame, shrink its part of the frame first, so
    // the warp averages what it skips instead of picking stray pixels.
    std::vector<cv::Point2f> corners = {{0, 0}, {kThumbSide - 1.0f, 0}, {kThumbSide - 1.0f, kThumbSide - 1.0f}, {0, kThumbSide - 1.0f}};
    std::vector<cv::Point2f> inFrame;
    cv::perspectiveTransform(corners, inFrame, cv::Mat(toFrame));
    const cv::Rect box = cv::boundingRect(inFrame) & cv::Rect(0, 0, frame.cols, frame.rows);
    // This also catches a card wholly outside the frame, whose clipped box is empty. The score
    // then reports no tiles in view.
    if (box.width < 8 || box.height < 8) return score;
    const double side = std::max(box.width, box.height);
    // The longer side is brought down to twice the thumbnail's; a smaller region keeps its size.
    const double shrink = std::min(1.0, 2.0 * kThumbSide / side);
    const cv::Matx33d moveIn(shrink, 0, (0.5 - box.x) * shrink - 0.5, 0, shrink, (0.5 - box.y) * shrink - 0.5, 0, 0, 1);
    if (shrink < 1.0) cv::resize(frame(box), s.roi, cv::Size(), shrink, shrink, cv::INTER_AREA);
    else frame(box).copyTo(s.roi);
    // From here toFrame leads to pixels of s.roi, no longer to those of the frame.
    toFrame = moveIn * toFrame;
    // The matrix already maps thumbnail to source, hence WARP_INVERSE_MAP; without it OpenCV would
    // invert the matrix first.
    cv::warpPerspective(s.roi, s.patch, cv::Mat(toFrame), cv::Size(kThumbSide, kThumbSide),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
    // Warping an all-white picture the same way shows which patch pixels came from the frame, as
    // black in the patch may be either image or border fill.
    s.ones.create(s.roi.size(), CV_8U);
    s.ones.setTo(255);
    cv::warpPerspective(s.ones, s.valid, cv::Mat(toFrame), cv::Size(kThumbSide, kThumbSide),
                        cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
    cv::GaussianBlur(s.patch, s.patch, cv::Size(3, 3), 0.8);
    // The correlation code indexes rows at a fixed stride of kThumbSide, which holds only without
    // padding between rows.
    if (!s.patch.isContinuous() || !s.valid.isContinuous()) return score;

    const std::uint8_t* patch = s.patch.ptr<std::uint8_t>();
    const std::uint8_t* valid = s.valid.ptr<std::uint8_t>();
    std::uint64_t inView = 0;
    for (int t = 0; t < kThumbTiles * kThumbTiles; ++t) {
        // In view: most of the tile inside the frame.
        const int x0 = (t % kThumbTiles) * kTileSide, y0 = (t / kThumbTiles) * kTileSide;
        if (cv::countNonZero(s.valid(cv::Rect(x0, y0, kTileSide, kTileSide))) < kTileSide * kTileSide * 3 / 4) continue;
        inView |= std::uint64_t(1) << t;
    }
    for (int t = 0; t < kTiles; ++t) {
        if (!(card.distinctTiles >> t & 1) || !(inView >> t & 1)) continue;
        ++score.tilesInView;
        if (tileCorrelation(card.thumbnail.data(), patch, t, valid) >= kAlike) ++score.tilesAlike;
    }
    if (!others || data.cards.size() < 2) return score;

    // The other cards this look resembles most, over the tiles wholly in view.
    std::uint64_t whole = 0;
    // Stricter than inView because normalisedTile() takes no mask, and border fill would distort
    // its mean.
    for (int t = 0; t < kTiles; ++t) {
        const int x0 = (t % kThumbTiles) * kTileSide, y0 = (t / kThumbTiles) * kTileSide;
        if (cv::countNonZero(s.valid(cv::Rect(x0, y0, kTileSide, kTileSide))) == kTilePixels) whole |= std::uint64_t(1) << t;
    }
    s.patchTiles.resize(std::size_t(kTiles) * kTilePixels);
    // Tiles not wholly in view keep values from an earlier call, so the ranking loop must skip
    // them as well.
    for (int t = 0; t < kTiles; ++t)
        if (whole >> t & 1) normalisedTile(patch, t, &s.patchTiles[std::size_t(t) * kTilePixels]);
    s.ranked.clear();
    for (std::size_t c = 0; c < data.cards.size(); ++c) {
        if (int(c) == slot) continue;
        float sum = 0;
        for (int t = 0; t < kTiles; ++t) {
            if (!(whole >> t & 1)) continue;
            const float* a = &s.patchTiles[std::size_t(t) * kTilePixels];
            const float* b = &others->tiles[(c * kTiles + std::size_t(t)) * kTilePixels];
            for (int i = 0; i < kTilePixels; ++i) sum += a[i] * b[i];
        }
        // The sum of the tile correlations, with the slot alongside so that sorting keeps them
        // together.
        s.ranked.emplace_back(sum, int(c));
    }
    const int compared = std::min<int>(kCompared, int(s.ranked.size()));
    std::partial_sort(s.ranked.begin(), s.ranked.begin() + compared, s.ranked.end(), std::greater<>());
    // Against each: the tiles in view where the two cards differ must look like the candidate.
    for (int k = 0; k < compared; ++k) {
        const CardFeatures& other = data.cards[std::size_t(s.ranked[std::size_t(k)].second)];
        if (other.thumbnail.size() != card.thumbnail.size()) continue;
        double sum = 0;
        int n = 0;
        for (int t = 0; t < kTiles; ++t) {
            // A tile that is flat on either card correlates at 0 and therefore counts as
            // differing.
            if (!(inView >> t & 1) || tileCorrelation(card.thumbnail.data(), other.thumbnail.data(), t) >= kDiffer) continue;
            // Positive where the patch is closer to the candidate: 0.9 against 0.3 adds 0.6.
            sum += tileCorrelation(card.thumbnail.data(), patch, t, valid) - tileCorrelation(other.thumbnail.data(), patch, t, valid);
            ++n;
        }
        // The closest rival decides: averages of 0.6, 0.1 and 0.4 leave 0.1, under the 0.2 that
        // CardRecogniser::verify() asks of a new sighting. A rival with no differing tile in view
        // gives 0, since nothing visible separates the two.
        score.margin = std::min(score.margin, n ? sum / n : 0.0);
    }
    return score;
}

}  // namespace sb::platform
