#include "platform/tracking/CardRecogniser.h"

#include <bit>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/tracking/CardLook.h"

namespace sb::platform {

// ---------------------------------------------------------------- the index

// Candidate neighbours of a descriptor: kTables tables, each keyed by kKeyBits of the
// descriptor's 256 bits, each bucket the rows with that key, stored as one array of
// entries (row and descriptor) sorted by key and the buckets' offsets, so that a
// bucket is read from one place. The keys are made of the bits set in
// about half of the indexed rows, shuffled the same way in every build: a bit that
// is nearly always set or clear splits nothing and would leave a few buckets holding
// most rows, to be scanned by every query that falls in them.
struct HashTables {
    static constexpr int kTables = 6, kKeyBits = 16;
    std::array<std::array<std::uint8_t, kKeyBits>, kTables> bits{};
    struct Entry {
        std::uint8_t descriptor[kDescriptorBytes];
        std::int32_t row;
    };
    std::array<std::vector<std::int32_t>, kTables> offsets;
    std::array<std::vector<Entry>, kTables> entries;

    explicit HashTables(const cv::Mat& descriptors) {
        std::array<int, 256> ones{};
        for (int r = 0; r < descriptors.rows; ++r)
            for (int b = 0; b < 256; ++b) ones[std::size_t(b)] += descriptors.ptr<std::uint8_t>(r)[b >> 3] >> (b & 7) & 1;
        std::array<std::uint8_t, 256> all;
        std::iota(all.begin(), all.end(), std::uint8_t(0));
        std::stable_sort(all.begin(), all.end(), [&](int a, int b) {
            return std::abs(2 * ones[std::size_t(a)] - descriptors.rows) < std::abs(2 * ones[std::size_t(b)] - descriptors.rows);
        });
        std::mt19937 pick(20240611);
        std::shuffle(all.begin(), all.begin() + kTables * kKeyBits, pick);
        for (int t = 0; t < kTables; ++t) std::copy_n(all.begin() + t * kKeyBits, kKeyBits, bits[std::size_t(t)].begin());
        for (int t = 0; t < kTables; ++t) {
            offsets[t].assign((1u << kKeyBits) + 1, 0);
            std::vector<std::uint32_t> keys(std::size_t(descriptors.rows));
            for (int r = 0; r < descriptors.rows; ++r) {
                keys[std::size_t(r)] = key(t, descriptors.ptr<std::uint8_t>(r));
                ++offsets[t][keys[std::size_t(r)] + 1];
            }
            for (std::size_t k = 1; k < offsets[t].size(); ++k) offsets[t][k] += offsets[t][k - 1];
            entries[t].resize(std::size_t(descriptors.rows));
            std::vector<std::int32_t> fill(offsets[t].begin(), offsets[t].end() - 1);
            for (int r = 0; r < descriptors.rows; ++r) {
                Entry& e = entries[t][std::size_t(fill[keys[std::size_t(r)]]++)];
                std::memcpy(e.descriptor, descriptors.ptr<std::uint8_t>(r), kDescriptorBytes);
                e.row = r;
            }
        }
    }
    std::uint32_t key(int table, const std::uint8_t* descriptor) const {
        std::uint32_t k = 0;
        for (int b = 0; b < kKeyBits; ++b) {
            const int bit = bits[std::size_t(table)][std::size_t(b)];
            k |= std::uint32_t(descriptor[bit >> 3] >> (bit & 7) & 1) << b;
        }
        return k;
    }
};

CardIndex::CardIndex(TrackerData data) : m_data(std::move(data)) {
    std::size_t rows = 0;
    for (const CardFeatures& card : m_data.cards) rows += card.keypoints.size();
    m_all.create(int(rows), int(kDescriptorBytes), CV_8U);
    m_rowCard.reserve(rows);
    m_rowKeypoint.reserve(rows);
    std::size_t at = 0;
    for (std::size_t c = 0; c < m_data.cards.size(); ++c) {
        const CardFeatures& card = m_data.cards[c];
        m_firstRow.push_back(std::int32_t(at));
        if (!card.descriptors.empty()) std::memcpy(m_all.ptr(int(at)), card.descriptors.data(), card.descriptors.size());
        for (std::size_t k = 0; k < card.keypoints.size(); ++k) {
            m_rowCard.push_back(std::int32_t(c));
            m_rowKeypoint.push_back(std::int32_t(k));
        }
        at += card.keypoints.size();
    }
    m_firstRow.push_back(std::int32_t(at));
    m_look = std::make_unique<LookTiles>(m_data);
    m_hashes = std::make_unique<HashTables>(m_all);
}

CardIndex::~CardIndex() = default;

Result<std::unique_ptr<CardIndex>> CardIndex::load(const std::filesystem::path& file) {
    auto data = readTrackerData(file);
    if (!data) return data.error();
    return std::make_unique<CardIndex>(std::move(*data));
}

int CardIndex::slotOf(int number) const {
    const auto it = std::lower_bound(m_data.cards.begin(), m_data.cards.end(), number,
                                     [](const CardFeatures& c, int n) { return c.number < n; });
    return it != m_data.cards.end() && it->number == number ? int(it - m_data.cards.begin()) : -1;
}

cv::Mat CardIndex::cardDescriptors(int slot) const {
    return m_all.rowRange(m_firstRow[std::size_t(slot)], m_firstRow[std::size_t(slot) + 1]);
}

// ---------------------------------------------------------------- geometry

std::array<cv::Point2f, 4> cardOuterCorners(int width, int height) {
    const float r = float(width) - 0.5f, b = float(height) - 0.5f;
    return {cv::Point2f(-0.5f, -0.5f), cv::Point2f(r, -0.5f), cv::Point2f(r, b), cv::Point2f(-0.5f, b)};
}

const cv::Mat& analysisPicture(const cv::Mat& grey, cv::Mat& scratch, double& toPicture) {
    toPicture = 1;
    if (grey.cols <= kAnalysisWidth) return grey;
    const double f = double(kAnalysisWidth) / grey.cols;
    cv::resize(grey, scratch, cv::Size(kAnalysisWidth, std::max(1, int(std::lround(grey.rows * f)))), 0, 0, cv::INTER_AREA);
    toPicture = double(grey.cols) / kAnalysisWidth;
    return scratch;
}

std::array<cv::Point2f, 4> scaleCorners(const std::array<cv::Point2f, 4>& corners, double toPicture) {
    std::array<cv::Point2f, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = cv::Point2f(float((corners[i].x + 0.5) * toPicture - 0.5), float((corners[i].y + 0.5) * toPicture - 0.5));
    return out;
}

namespace {

// How much more a card seen must look like itself than like any other card.
constexpr double kLookMargin = 0.2;

std::array<cv::Point2f, 4> project(const cv::Matx33d& h, const std::array<cv::Point2f, 4>& points) {
    std::array<cv::Point2f, 4> out;
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3d p = h * cv::Vec3d(points[i].x, points[i].y, 1);
        out[i] = cv::Point2f(float(p[0] / p[2]), float(p[1] / p[2]));
    }
    return out;
}

double cross(cv::Point2f o, cv::Point2f a, cv::Point2f b) {
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

// A card seen by a camera: a convex quadrilateral keeping the picture's turning sense
// (not mirrored), of a fair size, no side collapsed against the others, and no
// stronger perspective than a real tilt gives.
bool saneShape(const cv::Matx33d& h, const std::array<cv::Point2f, 4>& q, cv::Size frame) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y)) return false;
    for (int i = 0; i < 4; ++i)
        if (cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) <= 0) return false;  // clockwise on screen, convex
    double area = 0, longest = 0, shortest = 1e30;
    for (int i = 0; i < 4; ++i) {
        area += 0.5 * (double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y);
        const double side = cv::norm(q[(i + 1) % 4] - q[i]);
        longest = std::max(longest, side);
        shortest = std::min(shortest, side);
    }
    if (area < 0.004 * frame.area() || shortest < 0.15 * longest) return false;
    // Opposite sides of a tilted rectangle differ by the tilt's foreshortening only.
    for (int i = 0; i < 2; ++i) {
        const double a = cv::norm(q[(i + 1) % 4] - q[i]), b = cv::norm(q[(i + 3) % 4] - q[(i + 2) % 4]);
        if (std::min(a, b) < 0.3 * std::max(a, b)) return false;
    }
    return std::abs(cv::determinant(h)) > 1e-12;
}

// The two nearest rows of `train` to each row of `query` (binary descriptors, Hamming
// distance). OpenCV's matcher spends as much time on its bookkeeping as on the
// distances at these sizes; with the processor's bit count this is several times faster.
struct NearestTwo {
    int first = -1, second = -1;
    int firstDistance = INT_MAX, secondDistance = INT_MAX;
    void offer(int row, int distance) {
        if (distance < firstDistance) {
            second = first, secondDistance = firstDistance;
            first = row, firstDistance = distance;
        } else if (distance < secondDistance) {
            second = row, secondDistance = distance;
        }
    }
};

[[gnu::always_inline]] inline int hamming32(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x[4], y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return std::popcount(x[0] ^ y[0]) + std::popcount(x[1] ^ y[1]) + std::popcount(x[2] ^ y[2]) +
           std::popcount(x[3] ^ y[3]);
}

[[gnu::always_inline]] inline void nearestTwoRows(const cv::Mat& query, const cv::Mat& train, std::vector<NearestTwo>& out) {
    out.assign(std::size_t(query.rows), NearestTwo{});
    for (int q = 0; q < query.rows; ++q) {
        const std::uint8_t* a = query.ptr<std::uint8_t>(q);
        NearestTwo& n = out[std::size_t(q)];
        for (int t = 0; t < train.rows; ++t) n.offer(t, hamming32(a, train.ptr<std::uint8_t>(t)));
    }
}

// The same among the rows sharing a bucket with each query row in any table. The
// buckets lie far apart in memory: a few queries ahead, their offsets and then their
// entries are fetched early, so the waits overlap instead of adding up. `keys` is
// scratch.
[[gnu::always_inline]] inline void nearestTwoHashed(const cv::Mat& query, const HashTables& tables,
                                                    std::vector<std::uint32_t>& keys, std::vector<NearestTwo>& out) {
    constexpr int T = HashTables::kTables, kAhead = 8;
    const int count = query.rows;
    out.assign(std::size_t(count), NearestTwo{});
    keys.resize(std::size_t(count) * T);
    for (int q = 0; q < count; ++q)
        for (int t = 0; t < T; ++t) keys[std::size_t(q * T + t)] = tables.key(t, query.ptr<std::uint8_t>(q));
    for (int q = 0; q < count; ++q) {
        for (int t = 0; t < T; ++t) {
            if (q + kAhead < count) __builtin_prefetch(&tables.offsets[std::size_t(t)][keys[std::size_t((q + kAhead) * T + t)]]);
            if (q + kAhead / 2 < count)
                __builtin_prefetch(tables.entries[std::size_t(t)].data() +
                                   tables.offsets[std::size_t(t)][keys[std::size_t((q + kAhead / 2) * T + t)]]);
        }
        const std::uint8_t* a = query.ptr<std::uint8_t>(q);
        NearestTwo& n = out[std::size_t(q)];
        for (int t = 0; t < T; ++t) {
            const std::uint32_t k = keys[std::size_t(q * T + t)];
            const HashTables::Entry* entry = tables.entries[std::size_t(t)].data();
            for (std::int32_t i = tables.offsets[std::size_t(t)][k], end = tables.offsets[std::size_t(t)][k + 1]; i < end; ++i) {
                // A row met again in another table: kept already, or too far to keep.
                const int r = entry[i].row;
                if (r != n.first && r != n.second) n.offer(r, hamming32(a, entry[i].descriptor));
            }
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("popcnt")]] void nearestTwoPopcnt(const cv::Mat& query, const cv::Mat& train, std::vector<NearestTwo>& out) {
    nearestTwoRows(query, train, out);
}
[[gnu::target("popcnt")]] void nearestTwoHashedPopcnt(const cv::Mat& query, const HashTables& tables,
                                                      std::vector<std::uint32_t>& keys, std::vector<NearestTwo>& out) {
    nearestTwoHashed(query, tables, keys, out);
}
const bool kHavePopcnt = __builtin_cpu_supports("popcnt");
#endif

void nearestTwo(const cv::Mat& query, const cv::Mat& train, std::vector<NearestTwo>& out) {
    static_assert(kDescriptorBytes == 32);
#if defined(__x86_64__) || defined(__i386__)
    if (kHavePopcnt) return nearestTwoPopcnt(query, train, out);
#endif
    nearestTwoRows(query, train, out);
}

void nearestTwo(const cv::Mat& query, const HashTables& tables, std::vector<std::uint32_t>& keys, std::vector<NearestTwo>& out) {
#if defined(__x86_64__) || defined(__i386__)
    if (kHavePopcnt) return nearestTwoHashedPopcnt(query, tables, keys, out);
#endif
    nearestTwoHashed(query, tables, keys, out);
}

// A sighting's look agrees with its card where the card differs from the rest of
// the set (cards without enough such tiles are judged by their features alone).
bool lookAgrees(const LookScore& look, const CardFeatures& card) {
    return std::popcount(card.distinctTiles) < 6 || (look.tilesInView >= 4 && look.tilesAlike * 2 >= look.tilesInView);
}

// Following by flow: the pyramid's window and depth, the points seeded in a card, how
// far a point may land from where flowing it back from this picture returns it, and
// the share of the seeded points that must still fit the card's homography.
constexpr int kFlowWindow = 15;
constexpr int kFlowLevels = 3;
constexpr int kSeedPoints = 60;
constexpr float kFlowRoundTrip = 0.7f;
constexpr double kFlowKeep = 0.5;

}  // namespace

glm::mat4 cardPose(const std::array<cv::Point2f, 4>& corners, int cardWidth, int cardHeight, int frameWidth,
                   int frameHeight, float horizontalFovDegrees, float cardWidthMetres) {
    const double metresPerPixel = double(cardWidthMetres) / cardWidth;
    const float hw = float(0.5 * cardWidth * metresPerPixel), hh = float(0.5 * cardHeight * metresPerPixel);
    // The card's own plane: +y to its top, so the picture's top row is at +hh.
    const cv::Point2f plane[4] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    const cv::Matx33d h(cv::getPerspectiveTransform(plane, corners.data()));
    const double f = 0.5 * frameWidth / std::tan(0.5 * double(horizontalFovDegrees) * CV_PI / 180.0);
    const cv::Matx33d k(f, 0, 0.5 * (frameWidth - 1), 0, f, 0.5 * (frameHeight - 1), 0, 0, 1);
    // The plane's homography through the camera is [r1 r2 t] up to a scale; the scale
    // whose t lies in front of the camera (OpenCV's camera: +z ahead, +y down).
    cv::Matx33d m = k.inv() * h;
    const cv::Vec3d m1(m(0, 0), m(1, 0), m(2, 0)), m2(m(0, 1), m(1, 1), m(2, 1)), m3(m(0, 2), m(1, 2), m(2, 2));
    double scale = 2.0 / (cv::norm(m1) + cv::norm(m2));
    if (m3[2] < 0) scale = -scale;
    const cv::Vec3d r1 = m1 * scale, r2 = m2 * scale, t = m3 * scale;
    const cv::Vec3d r3 = r1.cross(r2);
    cv::Matx33d r(r1[0], r2[0], r3[0], r1[1], r2[1], r3[1], r1[2], r2[2], r3[2]);
    cv::SVD svd(r);  // the nearest rotation
    r = cv::Matx33d(cv::Mat(svd.u * svd.vt));
    // Ours looks down -z with +y up: flip both.
    glm::mat4 pose(1);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) pose[col][row] = float(row == 0 ? r(row, col) : -r(row, col));
    pose[3] = glm::vec4(float(t[0]), float(-t[1]), float(-t[2]), 1);
    return pose;
}

// ---------------------------------------------------------------- the recogniser

struct CardRecogniser::Work {
    cv::Ptr<cv::ORB> searchOrb = cv::ORB::create(1000, 1.2f, 8, 15, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
    cv::Ptr<cv::ORB> followOrb = cv::ORB::create(500, 1.2f, 6, 15, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    std::vector<int> votes;
    std::vector<std::uint32_t> keys;  // the hash tables' keys of each frame descriptor
    std::vector<NearestTwo> knn;
    std::vector<cv::DMatch> matches;
    // Following by flow.
    std::vector<cv::Point2f> flowed, back, corners;
    std::vector<uchar> status, backStatus;
    std::vector<float> flowError;
    cv::Mat seedMask;
    std::vector<cv::Point2f> from, to;
    std::vector<uchar> inlierMask;
    std::vector<char> taken;  // frame keypoints inside a card already found
    std::vector<CardSighting> found;
    LookScratch look;
};

CardRecogniser::CardRecogniser(const CardIndex& index, RecogniserOptions options)
    : m_index(index), m_options(options), m_work(std::make_unique<Work>()) {
    m_work->searchOrb->setMaxFeatures(options.frameFeatures);
    m_work->searchOrb->setNLevels(options.frameLevels);
    m_work->followOrb->setNLevels(options.frameLevels);
}

CardRecogniser::~CardRecogniser() = default;

void CardRecogniser::setAllowed(const std::vector<int>& numbers) {
    m_allowed.clear();
    if (numbers.empty()) return;
    m_allowed.assign(m_index.cardCount(), 0);
    for (int n : numbers)
        if (int slot = m_index.slotOf(n); slot >= 0) m_allowed[std::size_t(slot)] = 1;
}

bool CardRecogniser::verify(const cv::Mat& grey, int slot, const std::vector<cv::KeyPoint>& keypoints,
                            const std::vector<cv::DMatch>& matches, bool following, CardSighting& out) {
    Work& w = *m_work;
    const CardFeatures& card = m_index.data().cards[std::size_t(slot)];
    if (int(matches.size()) < m_options.minInliers) return false;
    w.from.clear();
    w.to.clear();
    for (const cv::DMatch& m : matches) {
        const CardKeypoint& k = card.keypoints[std::size_t(m.trainIdx)];
        w.from.emplace_back(k.x, k.y);
        w.to.push_back(keypoints[std::size_t(m.queryIdx)].pt);
    }
    cv::Mat h = cv::findHomography(w.from, w.to, cv::RANSAC, 4.0, w.inlierMask, 1000, 0.995);
    if (h.empty()) return false;
    int inliers = int(std::count(w.inlierMask.begin(), w.inlierMask.end(), 1));
    if (inliers < m_options.minInliers) return false;
    cv::Matx33d hm(h);

    // Inliers spread over the card, not a cluster that a stray patch could explain.
    std::vector<cv::Point2f> cardInliers;
    for (std::size_t i = 0; i < w.from.size(); ++i)
        if (w.inlierMask[i]) cardInliers.push_back(w.from[i]);
    std::vector<cv::Point2f> hull;
    cv::convexHull(cardInliers, hull);
    // A followed card may show only its busiest corner's features; its look (checked
    // below over the whole card) keeps a wrong fit out.
    const double spread = following ? 0.01 : 0.03;
    if (cv::contourArea(hull) < spread * card.width * card.height) return false;

    // Refit on every match the homography explains within a tighter tolerance.
    std::vector<cv::Point2f> a, b;
    for (std::size_t i = 0; i < w.from.size(); ++i) {
        const cv::Vec3d p = hm * cv::Vec3d(w.from[i].x, w.from[i].y, 1);
        const cv::Point2f q(float(p[0] / p[2]), float(p[1] / p[2]));
        if (cv::norm(q - w.to[i]) < 3.0) {
            a.push_back(w.from[i]);
            b.push_back(w.to[i]);
        }
    }
    if (int(a.size()) >= m_options.minInliers) {
        cv::Mat refined = cv::findHomography(a, b, 0);
        if (!refined.empty()) {
            hm = cv::Matx33d(refined);
            inliers = int(a.size());
        }
    }
    // The look where this card differs from the others must agree too.
    // Its look must agree: where it differs from the rest of the set, and, for a new
    // sighting, clearly more than with the cards it most resembles (a followed card
    // was weighed so when it was found).
    const LookScore look = compareLook(grey, hm, m_index.data(), slot, w.look, following ? nullptr : &m_index.look());
    if (!lookAgrees(look, card)) return false;
    if (!following && look.margin < kLookMargin) return false;
    out.number = card.number;
    out.homography = hm;
    out.corners = project(hm, cardOuterCorners(card.width, card.height));
    out.inliers = inliers;
    out.carried = false;
    return true;
}

void CardRecogniser::recognise(const cv::Mat& grey, int maxCards, std::vector<CardSighting>& out) {
    out.clear();
    Work& w = *m_work;
    if (m_index.cardCount() == 0 || maxCards <= 0) return;
    w.searchOrb->detectAndCompute(grey, cv::noArray(), w.keypoints, w.descriptors);
    if (int(w.keypoints.size()) < m_options.minInliers) return;

    // Votes: each frame feature for the card of its nearest indexed feature, when that
    // is clearly nearer than the nearest of any other card.
    if (m_options.bruteForceSearch) nearestTwo(w.descriptors, m_index.descriptors(), w.knn);
    else nearestTwo(w.descriptors, m_index.hashes(), w.keys, w.knn);
    w.votes.assign(m_index.cardCount(), 0);
    const auto& rowCard = m_index.rowCard();
    for (const NearestTwo& n : w.knn) {
        const int i0 = n.first, i1 = n.second;
        if (i0 < 0) continue;
        const float d0 = float(n.firstDistance), d1 = float(n.secondDistance);
        if (d0 > 64) continue;
        if (i1 >= 0 && rowCard[std::size_t(i1)] != rowCard[std::size_t(i0)] && d0 > 0.8f * d1) continue;
        ++w.votes[std::size_t(rowCard[std::size_t(i0)])];
    }
    std::vector<int> order(m_index.cardCount());
    std::iota(order.begin(), order.end(), 0);
    const int tryCount = std::min<int>(int(order.size()), m_options.candidates + maxCards - 1);
    std::partial_sort(order.begin(), order.begin() + tryCount, order.end(),
                      [&](int a, int b) { return w.votes[std::size_t(a)] > w.votes[std::size_t(b)]; });

    w.taken.assign(w.keypoints.size(), 0);
    w.found.clear();
    for (int t = 0; t < tryCount; ++t) {
        const int slot = order[std::size_t(t)];
        // Too few votes to hold a card's worth of inliers: the rest have fewer still.
        if (w.votes[std::size_t(slot)] < m_options.minVotes) break;
        // Matches against this card alone, with the ratio test among its own features.
        nearestTwo(w.descriptors, m_index.cardDescriptors(slot), w.knn);
        w.matches.clear();
        for (int q = 0; q < int(w.knn.size()); ++q) {
            const NearestTwo& n = w.knn[std::size_t(q)];
            if (n.first < 0 || w.taken[std::size_t(q)]) continue;
            if (n.firstDistance > 64 || (n.second >= 0 && n.firstDistance > 0.8f * n.secondDistance)) continue;
            w.matches.emplace_back(q, n.first, float(n.firstDistance));
        }
        CardSighting s;
        if (!verify(grey, slot, w.keypoints, w.matches, false, s)) continue;
        if (!saneShape(s.homography, s.corners, grey.size())) continue;
        // A card overlapping one already found: the stronger one wins.
        std::vector<cv::Point2f> quad(s.corners.begin(), s.corners.end());
        bool overlaps = false;
        for (const CardSighting& f : w.found)
            if (cv::pointPolygonTest(quad, (f.corners[0] + f.corners[2]) * 0.5f, false) >= 0) overlaps = true;
        if (overlaps) continue;
        w.found.push_back(s);
        for (std::size_t k = 0; k < w.keypoints.size(); ++k)
            if (cv::pointPolygonTest(quad, w.keypoints[k].pt, false) >= 0) w.taken[k] = 1;
        if (int(w.found.size()) >= maxCards) break;
    }
    for (const CardSighting& s : w.found) {
        const int slot = m_index.slotOf(s.number);
        if (m_allowed.empty() || m_allowed[std::size_t(slot)]) out.push_back(s);
    }
}

bool CardRecogniser::trackOne(const cv::Mat& grey, CardSighting& card) {
    Work& w = *m_work;
    const int slot = m_index.slotOf(card.number);
    if (slot < 0) return false;
    // Look near the card's last place only.
    cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(card.corners.begin(), card.corners.end()));
    const int growX = box.width / 4 + 8, growY = box.height / 4 + 8;
    box = cv::Rect(box.x - growX, box.y - growY, box.width + 2 * growX, box.height + 2 * growY) &
          cv::Rect(0, 0, grey.cols, grey.rows);
    if (box.width < 32 || box.height < 32) return false;
    w.followOrb->detectAndCompute(grey(box), cv::noArray(), w.keypoints, w.descriptors);
    if (int(w.keypoints.size()) < m_options.minInliers) return false;
    for (cv::KeyPoint& k : w.keypoints) k.pt += cv::Point2f(float(box.x), float(box.y));
    nearestTwo(w.descriptors, m_index.cardDescriptors(slot), w.knn);
    w.matches.clear();
    const CardFeatures& features = m_index.data().cards[std::size_t(slot)];
    const double reach = 0.25 * std::max(box.width, box.height);
    for (int q = 0; q < int(w.knn.size()); ++q) {
        const NearestTwo& n = w.knn[std::size_t(q)];
        if (n.first < 0 || n.firstDistance > 64) continue;
        if (n.second >= 0 && n.firstDistance > 0.85f * n.secondDistance) continue;
        // Where the last homography puts this card feature: a match far from it is wrong.
        const CardKeypoint& k = features.keypoints[std::size_t(n.first)];
        const cv::Vec3d p = card.homography * cv::Vec3d(k.x, k.y, 1);
        const cv::Point2f expected(float(p[0] / p[2]), float(p[1] / p[2]));
        if (cv::norm(expected - w.keypoints[std::size_t(q)].pt) > reach) continue;
        w.matches.emplace_back(q, n.first, float(n.firstDistance));
    }
    CardSighting next;
    if (!verify(grey, slot, w.keypoints, w.matches, true, next)) return false;
    if (!saneShape(next.homography, next.corners, grey.size())) return false;
    card = next;
    return true;
}

void CardRecogniser::seedPoints(const cv::Mat& grey, Followed& f) {
    Work& w = *m_work;
    f.onCard.clear();
    f.inFrame.clear();
    f.seeded = 0;
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(f.card.corners.begin(), f.card.corners.end())) &
                         cv::Rect(0, 0, grey.cols, grey.rows);
    if (box.width < 16 || box.height < 16) return;
    // Corners well inside the card: at its edge a point would mix the card with what
    // lies behind it, which does not move with it.
    const cv::Point2f centre = (f.card.corners[0] + f.card.corners[1] + f.card.corners[2] + f.card.corners[3]) * 0.25f;
    cv::Point inner[4];
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f p = centre + (f.card.corners[std::size_t(i)] - centre) * 0.92f;
        inner[i] = cv::Point(int(std::lround(p.x)) - box.x, int(std::lround(p.y)) - box.y);
    }
    w.seedMask.create(box.size(), CV_8U);
    w.seedMask.setTo(0);
    cv::fillConvexPoly(w.seedMask, inner, 4, cv::Scalar(255));
    const double spacing = std::max(4.0, 0.05 * std::max(box.width, box.height));
    cv::goodFeaturesToTrack(grey(box), w.corners, kSeedPoints, 0.01, spacing, w.seedMask, 5);
    if (w.corners.empty()) return;
    for (cv::Point2f& p : w.corners) p += cv::Point2f(float(box.x), float(box.y));
    f.inFrame = w.corners;
    cv::perspectiveTransform(f.inFrame, f.onCard, cv::Mat(f.card.homography.inv()));
    f.seeded = f.inFrame.size();
}

bool CardRecogniser::flowOne(const cv::Mat& grey, Followed& f) {
    Work& w = *m_work;
    const int slot = m_index.slotOf(f.card.number);
    if (slot < 0 || int(f.inFrame.size()) < m_options.minInliers) return false;
    const cv::TermCriteria stop(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);
    cv::calcOpticalFlowPyrLK(m_previousPyramid, m_pyramid, f.inFrame, w.flowed, w.status, w.flowError,
                             cv::Size(kFlowWindow, kFlowWindow), kFlowLevels, stop);
    // Flowed back, a point must return where it was: one that slid along an edge or
    // onto something else does not.
    cv::calcOpticalFlowPyrLK(m_pyramid, m_previousPyramid, w.flowed, w.back, w.backStatus, w.flowError,
                             cv::Size(kFlowWindow, kFlowWindow), kFlowLevels, stop);
    w.from.clear();
    w.to.clear();
    for (std::size_t i = 0; i < f.inFrame.size(); ++i) {
        if (!w.status[i] || !w.backStatus[i]) continue;
        const cv::Point2f d = w.back[i] - f.inFrame[i];
        if (d.dot(d) > kFlowRoundTrip * kFlowRoundTrip) continue;
        w.from.push_back(f.onCard[i]);
        w.to.push_back(w.flowed[i]);
    }
    const double needed = std::max<double>(m_options.minInliers, kFlowKeep * double(f.seeded));
    if (double(w.from.size()) < needed) return false;
    cv::Mat h = cv::findHomography(w.from, w.to, cv::RANSAC, 2.0, w.inlierMask, 200, 0.995);
    if (h.empty()) return false;
    const int inliers = int(std::count(w.inlierMask.begin(), w.inlierMask.end(), 1));
    if (double(inliers) < needed) return false;
    const cv::Matx33d hm(h);
    const CardFeatures& card = m_index.data().cards[std::size_t(slot)];
    const auto corners = project(hm, cardOuterCorners(card.width, card.height));
    if (!saneShape(hm, corners, grey.size())) return false;
    // Points can flow on over a card swapped for another of the same printed layout:
    // its look is checked as a sighting's is.
    if (!lookAgrees(compareLook(grey, hm, m_index.data(), slot, w.look), card)) return false;
    f.card.homography = hm;
    f.card.corners = corners;
    f.card.inliers = inliers;
    f.card.carried = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < w.from.size(); ++i)
        if (w.inlierMask[i]) {
            f.onCard[kept] = w.from[i];
            f.inFrame[kept] = w.to[i];
            ++kept;
        }
    f.onCard.resize(kept);
    f.inFrame.resize(kept);
    // Points lost to a finger or the picture's edge: seed anew while the fit is good.
    if (double(kept) < 0.75 * double(f.seeded)) seedPoints(grey, f);
    return true;
}

void CardRecogniser::reset() {
    m_followed.clear();
    m_sinceSearch = 0;
    m_havePrevious = false;
}

void CardRecogniser::follow(const cv::Mat& grey, int maxCards, bool extended, std::vector<CardSighting>& out) {
    out.clear();
    cv::buildOpticalFlowPyramid(grey, m_pyramid, cv::Size(kFlowWindow, kFlowWindow), kFlowLevels);
    const bool canFlow = m_havePrevious && !m_previousPyramid.empty() && m_previousPyramid[0].size() == m_pyramid[0].size();
    bool anyLost = false;
    for (Followed& f : m_followed) {
        bool kept = f.lostFor == 0 && canFlow && flowOne(grey, f);
        if (kept) {
            ++m_flowed;
        } else {
            // The flow lost it: match features near its last place.
            kept = trackOne(grey, f.card);
            if (kept) seedPoints(grey, f);
        }
        if (kept) {
            f.lostFor = 0;
            f.card.carried = false;
        } else {
            ++f.lostFor;
            f.card.carried = true;
            f.onCard.clear();
            f.inFrame.clear();
            anyLost = true;
        }
    }
    ++m_sinceSearch;
    // Search anew when nothing is followed, a card was lost, or it is time to look for
    // cards that came into view beside the followed ones, or for a followed card
    // swapped for another.
    if (m_followed.empty() || anyLost || m_sinceSearch >= m_options.refollowEvery) {
        m_sinceSearch = 0;
        ++m_fullSearches;
        recognise(grey, maxCards, m_seen);
        for (const CardSighting& s : m_seen) {
            const std::vector<cv::Point2f> quad(s.corners.begin(), s.corners.end());
            const cv::Point2f centre = (s.corners[0] + s.corners[2]) * 0.5f;
            Followed* into = nullptr;
            for (Followed& f : m_followed)
                if (f.card.number == s.number) into = &f;
            // Another card where a followed one is: the followed one is gone.
            for (Followed& f : m_followed) {
                if (into) break;
                const std::vector<cv::Point2f> at(f.card.corners.begin(), f.card.corners.end());
                if (cv::pointPolygonTest(at, centre, false) >= 0 ||
                    cv::pointPolygonTest(quad, (f.card.corners[0] + f.card.corners[2]) * 0.5f, false) >= 0)
                    into = &f;
            }
            if (!into && int(m_followed.size()) < maxCards) into = &m_followed.emplace_back();
            // Room for one card only: a card seen now replaces one that is lost.
            for (Followed& f : m_followed)
                if (!into && f.lostFor > 0) into = &f;
            if (!into) continue;
            into->card = s;
            into->lostFor = 0;
            seedPoints(grey, *into);
        }
    }
    // Lost cards go, unless extended tracking carries them on a while.
    std::erase_if(m_followed, [&](const Followed& f) {
        return f.lostFor > 0 && (!extended || f.lostFor > m_options.extendedFrames);
    });
    std::swap(m_pyramid, m_previousPyramid);
    m_havePrevious = true;
    for (const Followed& f : m_followed) {
        const int slot = m_index.slotOf(f.card.number);
        if (m_allowed.empty() || m_allowed[std::size_t(slot)]) out.push_back(f.card);
    }
}

}  // namespace sb::platform
