// The card recogniser on made-up frames: the accuracy goals on a fixed test set, the
// pose convention, following a card from frame to frame, several cards at once and
// the allowed set.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/tracking/CardIndexer.h"
#include "platform/tracking/CardRecogniser.h"
#include "tests/platform/tracking/CardScenes.h"

namespace {

using namespace sb::platform;
namespace tt = sb::tracking_test;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kPerKind = 2;  // the sanitizers make each frame many times slower
#else
constexpr int kPerKind = 6;
#endif

// Makes the cards numbered from up to but not including to. The number stays with its picture
// because it is what a sighting reports; ranges that do not overlap, such as 0 to 30 and 30 to 38,
// give separate known and unknown cards.
std::vector<std::pair<int, cv::Mat>> pictures(int from, int to) {
    std::vector<std::pair<int, cv::Mat>> out;
    for (int n = from; n < to; ++n) out.emplace_back(n, tt::makeCardPicture(n));
    return out;
}

cv::Mat grey(const cv::Mat& bgr) {
    cv::Mat g;
    cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
    return g;
}

// The mean distance in pixels between matching corners. Both arrays must list the corners in the
// same order; a quad shifted by (3, 4) gives 5.
double cornerError(const std::array<cv::Point2f, 4>& a, const std::array<cv::Point2f, 4>& b) {
    double e = 0;
    for (int i = 0; i < 4; ++i) e += cv::norm(a[std::size_t(i)] - b[std::size_t(i)]) / 4;
    return e;
}

// Indexing thirty cards is done once and shared by the whole suite. Tests build their own
// recogniser on the index, so what one follows or allows does not reach another.
class CardRecogniserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        known = new std::vector<std::pair<int, cv::Mat>>(pictures(0, 30));
        index = new CardIndex(indexCards(*known));
    }
    static void TearDownTestSuite() {
        delete index;
        delete known;
    }
    static std::vector<std::pair<int, cv::Mat>>* known;
    static CardIndex* index;
};
std::vector<std::pair<int, cv::Mat>>* CardRecogniserTest::known = nullptr;
CardIndex* CardRecogniserTest::index = nullptr;

TEST_F(CardRecogniserTest, MeetsTheGoalsOnEveryKindOfFrame) {
    const auto unknown = pictures(30, 38);
    const auto frames = tt::makeTestSet(*known, unknown, kPerKind, 7);
    CardRecogniser recogniser(*index);
    const tt::Recognised r = tt::recogniseFrames(recogniser, frames);
    const tt::Score score = tt::scoreFrames(frames, r.found, r.corners);
    const tt::KindScore& all = score.all();
    SCOPED_TRACE("\n" + tt::formatScore(score));
    // Without this check an empty test set would pass the recall goal, as 0 >= 0.
    ASSERT_GT(all.knownFrames, 0);
    // Recall as a percentage in whole numbers, without division: of 200 known frames, 190 pass
    // (19000 >= 19000) and 189 do not.
    EXPECT_GE(all.recognised * 100, all.knownFrames * 95) << "recall";
    EXPECT_EQ(all.wrong, 0);
    EXPECT_EQ(all.acceptedUnknown, 0);
    EXPECT_EQ(all.falseOnClutter, 0);
    EXPECT_LT(tt::median(all.cornerErrors), 3.0);
}

TEST(CardRecogniser, ASiblingNotInTheSetIsRefusedThoughItSharesAllButItsEmblem) {
    // Families of cards alike but for an emblem and a name; one member of each family
    // is left out of the set and shown, among the others, in every kind of frame.
    std::vector<std::pair<int, cv::Mat>> known, unknown;
    // Numbers are family * 10 + member, so 4, 14 and 24 are the ones left out, and the other
    // twelve form the set.
    for (int family = 0; family < 3; ++family)
        for (int member = 0; member < 5; ++member)
            (member == 4 ? unknown : known).emplace_back(family * 10 + member, tt::makeSiblingPicture(family, member));
    const CardIndex index(indexCards(known));
    CardRecogniser recogniser(index);
    const auto frames = tt::makeTestSet(known, unknown, kPerKind, 21);
    const tt::Recognised r = tt::recogniseFrames(recogniser, frames);
    const tt::Score score = tt::scoreFrames(frames, r.found, r.corners);
    SCOPED_TRACE("\n" + tt::formatScore(score));
    EXPECT_EQ(score.all().acceptedUnknown, 0);
    EXPECT_EQ(score.all().wrong, 0);
    // Their emblems are small (a twentieth of the card): most, not all, are told apart.
    EXPECT_GE(score.all().recognised * 100, score.all().knownFrames * 80) << "siblings in the set are told apart";
}

TEST_F(CardRecogniserTest, PoseFollowsTheTrackersConvention) {
    // A card 0.063 m wide seen by a 60-degree pinhole: poses worked out by projecting
    // its corners with that camera, then recovered from the corners alone.
    const int w = 640, h = 480, cw = tt::kCardWidth, ch = tt::kCardHeight;
    // The focal length in pixels, from half the width and half the horizontal angle: 320 / tan 30°
    // is about 554.3.
    const double f = 0.5 * w / std::tan(30.0 * CV_PI / 180);
    struct Case {
        const char* name;
        glm::mat4 pose;
    };
    const Case cases[] = {
        {"facing, straight ahead", glm::translate(glm::mat4(1), {0, 0, -0.3f})},
        {"to the right and up", glm::translate(glm::mat4(1), {0.05f, 0.03f, -0.25f})},
        {"turned in its plane", glm::rotate(glm::translate(glm::mat4(1), {0, 0, -0.3f}), 0.6f, {0, 0, 1})},
        {"tilted back 40 degrees", glm::rotate(glm::translate(glm::mat4(1), {0, -0.02f, -0.3f}), glm::radians(-40.0f), {1, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half the card's width in metres, matching the 0.063 given to cardPose; the height
        // follows from the picture's proportions.
        const float hw = 0.0315f, hh = hw * ch / cw;
        const glm::vec4 local[4] = {{-hw, hh, 0, 1}, {hw, hh, 0, 1}, {hw, -hh, 0, 1}, {-hw, -hh, 0, 1}};  // TL TR BR BL
        std::array<cv::Point2f, 4> corners;
        for (int i = 0; i < 4; ++i) {
            const glm::vec4 p = c.pose * local[i];  // camera space: looking down -z, +y up
            // Projects onto pixel centres, so the middle of the image is (319.5, 239.5), and y is
            // flipped because rows run downwards. For the card straight ahead at 0.3 m, the left
            // edge lands at 319.5 - 554.3 * 0.0315 / 0.3, about 261.3.
            corners[std::size_t(i)] = cv::Point2f(float(0.5 * (w - 1) + f * p.x / -p.z), float(0.5 * (h - 1) - f * p.y / -p.z));
        }
        const glm::mat4 pose = cardPose(corners, cw, ch, w, h, 60.0f, 0.063f);
        // The bottom row is skipped, as it is the same 0, 0, 0, 1 for every rigid pose. One
        // tolerance serves both the rotation entries and the metres of the translation.
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 3; ++row) EXPECT_NEAR(pose[col][row], c.pose[col][row], 2e-3) << col << "," << row;
    }
}

TEST_F(CardRecogniserTest, FollowsAMovingCardWithoutSearchingEveryFrameAndCarriesItWhenExtended) {
    std::mt19937 rng(3);
    const cv::Mat backdrop = tt::makeClutter({640, 480}, rng);
    const cv::Mat& card = (*known)[5].second;
    RecogniserOptions options;
    CardRecogniser recogniser(*index, options);
    std::vector<CardSighting> seen;
    std::vector<double> errors;
    const int moving = 40;
    for (int i = 0; i < moving; ++i) {
        // The card is painted into a copy; the backdrop itself must stay free of cards, since it
        // later stands for the empty view.
        cv::Mat frame = backdrop.clone();
        // Moves 4 pixels right and 1 down per frame, from (120, 60) to (276, 99) in the last one,
        // so the whole card stays inside the 640 x 480 picture.
        const auto quad = tt::quadAt(120.0f + 4 * i, 60.0f + i, 200, 280);
        tt::drawCardAt(frame, card, quad);
        recogniser.follow(grey(frame), 1, false, seen);
        ASSERT_EQ(seen.size(), 1u) << "frame " << i;
        EXPECT_EQ(seen[0].number, 5);
        EXPECT_FALSE(seen[0].carried);
        errors.push_back(cornerError(seen[0].corners, quad));
        EXPECT_LT(errors.back(), 6.0) << "frame " << i;
    }
    EXPECT_LT(tt::median(errors), 3.0);
    // One search to find the card, then at most one for each full refollowEvery frames; a period
    // of 10, for example, would allow 1 + 40 / 10 = 5.
    EXPECT_LE(recogniser.fullSearches(), std::uint64_t(1 + moving / options.refollowEvery));

    // Gone from view: normal tracking lets it go at once; extended carries it on a while.
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "normal");
        cv::Mat frame = backdrop.clone();
        tt::drawCardAt(frame, card, tt::quadAt(200, 100, 200, 280));
        // Drops the card followed so far, so each mode starts from a newly found one.
        recogniser.reset();
        recogniser.follow(grey(frame), 1, extended, seen);
        ASSERT_EQ(seen.size(), 1u);
        const auto last = seen[0].corners;
        int carried = 0;
        // Runs five frames past the limit, so carrying a card for too long shows up as too high a
        // count. In normal mode the first empty view already ends the loop, leaving 0.
        for (int i = 0; i < options.extendedFrames + 5; ++i) {
            recogniser.follow(grey(backdrop), 1, extended, seen);
            if (seen.empty()) break;
            EXPECT_TRUE(seen[0].carried);
            // Exact equality: a carried card keeps its last seen corners and is not moved on by a
            // guess.
            EXPECT_EQ(seen[0].corners, last);
            ++carried;
        }
        EXPECT_EQ(carried, extended ? options.extendedFrames : 0);
    }
}

TEST_F(CardRecogniserTest, ACardSwappedForAnotherWhileFollowedIsNotReportedAsTheOldOne) {
    // The cards share their printed layout (frame, banner, badge), so points flowing on
    // those parts survive the swap; the followed card must not live on through them.
    struct Case {
        const char* name;
        float step;  // pixels moved per frame
        int shown;   // card put in the old one's place
    };
    const Case cases[] = {{"held still", 0, 9}, {"moving", 3, 21}};
    std::mt19937 rng(8);
    const cv::Mat backdrop = tt::makeClutter({640, 480}, rng);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecogniserOptions options;
        CardRecogniser recogniser(*index, options);
        std::vector<CardSighting> seen;
        // Two whole refollow periods after the swap: the new card must be found within the first,
        // and the rest shows that it stays followed.
        const int before = 12, after = 2 * options.refollowEvery;
        int firstNew = -1;
        for (int i = 0; i < before + after; ++i) {
            cv::Mat frame = backdrop.clone();
            const int shown = i < before ? 4 : c.shown;
            // The new card continues on the old one's path, so its position gives no sign of the
            // swap; only the printed picture changes.
            tt::drawCardAt(frame, (*known)[std::size_t(shown)].second, tt::quadAt(150 + c.step * i, 70 + c.step * i / 2, 200, 280));
            recogniser.follow(grey(frame), 1, false, seen);
            if (i < before) {
                ASSERT_EQ(seen.size(), 1u) << "frame " << i;
                ASSERT_EQ(seen[0].number, 4) << "frame " << i;
                continue;
            }
            if (i == before) {
                // Makes sure flow was really in use before the swap. If every frame had been
                // searched afresh, the test would pass without touching the case it is meant for.
                EXPECT_GT(recogniser.flowed(), 0u) << "the first card was followed by flow";
            }
            // Reporting nothing for a few frames is accepted here; reporting the old number is
            // not.
            for (const CardSighting& s : seen) EXPECT_NE(s.number, 4) << "frame " << i << " after the swap";
            if (firstNew < 0 && !seen.empty() && seen[0].number == c.shown) firstNew = i;
        }
        ASSERT_GE(firstNew, 0) << "the new card is never reported";
        // The swap frame itself counts as 0, so the new card may take up to one refollow period to
        // appear.
        EXPECT_LE(firstNew - before, options.refollowEvery);
        EXPECT_EQ(seen.size(), 1u);
        // The size check above does not stop the test, so an empty list is guarded against before
        // its first entry is read.
        EXPECT_EQ(seen.empty() ? -1 : seen[0].number, c.shown) << "the new card is followed at the end";
    }
}

TEST_F(CardRecogniserTest, SeveralCardsAtOnceAndOnlyTheAllowedOnes) {
    std::mt19937 rng(11);
    cv::Mat frame = tt::makeClutter({640, 480}, rng);
    const auto left = tt::quadAt(30, 90, 200, 280), right = tt::quadAt(360, 110, 200, 280);
    tt::drawCardAt(frame, (*known)[2].second, left);
    tt::drawCardAt(frame, (*known)[17].second, right);
    CardRecogniser recogniser(*index);
    std::vector<CardSighting> seen;
    recogniser.recognise(grey(frame), 4, seen);
    ASSERT_EQ(seen.size(), 2u);
    // Keyed by number, because the order in which the two sightings come is not part of what is
    // checked.
    std::map<int, std::array<cv::Point2f, 4>> byNumber = {{seen[0].number, seen[0].corners}, {seen[1].number, seen[1].corners}};
    ASSERT_TRUE(byNumber.contains(2) && byNumber.contains(17));
    EXPECT_LT(cornerError(byNumber[2], left), 4.0);
    EXPECT_LT(cornerError(byNumber[17], right), 4.0);

    // The same vector is passed again and must be replaced, not added to: two sightings before,
    // one now.
    recogniser.recognise(grey(frame), 1, seen);
    EXPECT_EQ(seen.size(), 1u) << "one card asked for, one given";

    // Card 25 is allowed but not in the picture, and card 2 is in the picture but not allowed, so
    // only 17 may be reported.
    recogniser.setAllowed({17, 25});
    recogniser.recognise(grey(frame), 4, seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, 17);
}

}  // namespace
