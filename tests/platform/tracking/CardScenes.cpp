/*
 * Paints made-up cards, simulates camera frames of them and measures how well a recogniser does on
 * those frames. makeTestSet() walks the scene kinds, takes each frame's parameters from
 * drawScene() and has renderFrame() put a picture on clutter and note its true corners.
 * recogniseFrames() then gives one result per frame, scoreFrames() pairs results with frames by
 * index, and formatScore() prints the counts. One generator is passed by reference through the
 * scene functions, so adding, dropping or reordering a draw changes the later pictures for the
 * same seed.
 */
#include "tests/platform/tracking/CardScenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace sb::tracking_test {

namespace {

// Needs a <= b. Equal bounds give that one value, which renderFrame() relies on when a card is
// larger than the frame.
float uniform(std::mt19937& rng, float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
// Both ends are included, so an index into n entries needs n - 1 as the upper bound.
int uniformInt(std::mt19937& rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
// Draws in statement order: the order of a call's arguments is the compiler's choice,
// and every build must make the same pictures.
cv::Scalar colour(std::mt19937& rng, int low = 0, int high = 255) {
    // Variables of one declaration are initialised left to right, which fixes the order of the
    // three draws.
    const int b = uniformInt(rng, low, high), g = uniformInt(rng, low, high), r = uniformInt(rng, low, high);
    return cv::Scalar(b, g, r);
}
cv::Point pointIn(std::mt19937& rng, int x0, int x1, int y0, int y1) {
    const int x = uniformInt(rng, x0, x1), y = uniformInt(rng, y0, y1);
    return {x, y};
}

// Random shapes, strokes and letters over `area` of `image`: the cards' art and, in
// other colours, the clutter around them.
void scribble(cv::Mat& image, cv::Rect area, int shapes, std::mt19937& rng) {
    // The view shares its pixels with `image`: shapes take coordinates relative to `area`, are
    // clipped at its border and land in the caller's picture. `area` must lie inside the image.
    cv::Mat view = image(area);
    const int w = area.width, h = area.height;
    for (int i = 0; i < shapes; ++i) {
        const cv::Point c = pointIn(rng, 0, w - 1, 0, h - 1);
        // Sizes follow the width of the area: the card art, 356 wide, gets 8 to 59, while a
        // sibling's emblem, 106 wide, gets 3 to 17. The lower limits keep the range valid for tiny
        // areas.
        const int r = uniformInt(rng, std::max(3, w / 40), std::max(6, w / 6));
        const int kind = uniformInt(rng, 0, 5);
        const cv::Scalar ink = colour(rng);
        switch (kind) {
            case 0: {
                // A thickness of -1 fills the shape. The second draw happens only for outlines, so
                // the number of draws differs from shape to shape.
                const int thickness = uniformInt(rng, 0, 1) ? -1 : uniformInt(rng, 1, 5);
                cv::circle(view, c, r, ink, thickness, cv::LINE_AA);
                break;
            }
            case 1: {
                const int thickness = uniformInt(rng, 0, 1) ? -1 : 3;
                cv::rectangle(view, cv::Rect(c.x - r, c.y - r / 2, 2 * r, r), ink, thickness);
                break;
            }
            case 2: {
                std::vector<cv::Point> poly;
                // The corner count is drawn once, in the loop's initialiser, before the corners
                // themselves.
                for (int k = 0, n = uniformInt(rng, 3, 6); k < n; ++k) poly.push_back(c + pointIn(rng, -r, r, -r, r));
                cv::fillConvexPoly(view, poly, ink, cv::LINE_AA);
                break;
            }
            case 3: {
                const cv::Point to = c + pointIn(rng, -2 * r, 2 * r, -2 * r, 2 * r);
                cv::line(view, c, to, ink, uniformInt(rng, 1, 6), cv::LINE_AA);
                break;
            }
            // The added 1 keeps the short half-axis above zero.
            case 4: cv::ellipse(view, c, cv::Size(r, r / 2 + 1), uniform(rng, 0, 180), 0, 360, ink, -1, cv::LINE_AA); break;
            default: {
                std::string word;
                for (int k = 0, n = uniformInt(rng, 1, 4); k < n; ++k) word += char('A' + uniformInt(rng, 0, 25));
                const int font = uniformInt(rng, 0, 7);
                // Text scales with the area, so letters keep their proportion to the other shapes:
                // a width of 400 gives sizes 0.5 to 2, a width of 200 half of that.
                const double size = uniform(rng, 0.5f, 2.0f) * w / 400.0;
                cv::putText(view, word, c, font, size, ink, uniformInt(rng, 1, 4), cv::LINE_AA);
            }
        }
    }
}

// The name loops draw indices 0 to 11, so a change in the number of entries must be made there
// too.
const char* const kSyllables[] = {"ta", "ku", "mo", "pi", "ri", "ka", "su", "no", "be", "lu", "zo", "ma"};

}  // namespace

cv::Mat makeCardPicture(int number) {
    // Seeding from the number alone makes a card the same whenever and in whatever order it is
    // painted. The unsigned arithmetic wraps on overflow instead of being undefined.
    std::mt19937 rng(std::uint32_t(number) * 7919u + 17u);
    cv::Mat card(kCardHeight, kCardWidth, CV_8UC3, cv::Scalar(70, 40, 20));  // the printed frame, shared
    // The art spans y 96 to 490: 96 rows above it are left for the banner and 70 below for the
    // badge.
    const cv::Rect art(22, 96, kCardWidth - 44, kCardHeight - 96 - 70);
    cv::Mat artView = card(art);
    const cv::Scalar top = colour(rng);
    const cv::Scalar bottom = colour(rng);
    // A vertical blend painted row by row: t is 0 on the first row, giving `top`, and stops just
    // short of 1 on the last.
    for (int y = 0; y < art.height; ++y) {
        const double t = double(y) / art.height;
        cv::line(artView, {0, y}, {art.width - 1, y}, top * (1 - t) + bottom * t);
    }
    scribble(card, art, 70, rng);
    // Drawn after the scribble so that the border lies over strokes that reach the art's edge.
    cv::rectangle(card, art, cv::Scalar(40, 200, 240), 3);
    // The shared layout: name banner on top, number badge at the bottom right.
    cv::rectangle(card, cv::Rect(22, 22, kCardWidth - 44, 60), cv::Scalar(235, 245, 250), -1);
    std::string name;
    for (int k = 0; k < 3; ++k) name += kSyllables[uniformInt(rng, 0, 11)];
    name[0] = char(std::toupper(name[0]));
    cv::putText(card, name, {40, 66}, cv::FONT_HERSHEY_DUPLEX, 1.3, cv::Scalar(60, 30, 10), 2, cv::LINE_AA);
    cv::circle(card, {kCardWidth - 70, kCardHeight - 40}, 32, cv::Scalar(40, 200, 240), -1, cv::LINE_AA);
    char digits[8];
    // Only the last three digits are shown, so the text fits the badge and the buffer: 7 gives
    // "007" and 9003 gives "003".
    std::snprintf(digits, sizeof digits, "%03d", number % 1000);
    cv::putText(card, digits, {kCardWidth - 96, kCardHeight - 30}, cv::FONT_HERSHEY_SIMPLEX, 0.85, cv::Scalar(60, 30, 10),
                2, cv::LINE_AA);
    cv::putText(card, "SUN", {36, kCardHeight - 28}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(235, 245, 250), 2, cv::LINE_AA);
    return card;
}

cv::Mat makeSiblingPicture(int family, int member) {
    // Numbers from 9000 keep a family's art apart from ordinary cards with lower numbers. The
    // badge is painted here too, so siblings share their digits as well.
    cv::Mat card = makeCardPicture(9000 + family);  // the family's shared art and layout
    // A generator of its own, seeded from both numbers, makes the emblem and name depend on the
    // member while the art above depends on the family alone.
    std::mt19937 rng(std::uint32_t(family) * 104729u + std::uint32_t(member) * 7919u + 5u);
    // The middle of the art area: 96 + (560 - 166) / 2 = 293 down and 200 across.
    const cv::Point centre(kCardWidth / 2, 96 + (kCardHeight - 166) / 2);
    const int r = kCardWidth / 5;
    cv::circle(card, centre, r + 6, cv::Scalar(40, 200, 240), 4, cv::LINE_AA);
    cv::circle(card, centre, r, cv::Scalar(235, 225, 250), -1, cv::LINE_AA);
    // The square fits inside the disc: with r = 80 its half side is 53, so its corners are about
    // 75 from the centre. The strokes therefore leave the ring and the family's art untouched.
    scribble(card, cv::Rect(centre.x - r * 2 / 3, centre.y - r * 2 / 3, r * 4 / 3, r * 4 / 3), 14, rng);
    // Paints over the name makeCardPicture() wrote, as the new one would otherwise be drawn on top
    // of it.
    cv::rectangle(card, cv::Rect(22, 22, kCardWidth - 44, 60), cv::Scalar(235, 245, 250), -1);
    std::string name;
    for (int k = 0; k < 3; ++k) name += kSyllables[uniformInt(rng, 0, 11)];
    cv::putText(card, name, {40, 66}, cv::FONT_HERSHEY_DUPLEX, 1.3, cv::Scalar(60, 30, 10), 2, cv::LINE_AA);
    return card;
}

std::string cardFileName(int number) {
    char name[32];
    // The number is padded to three digits but not cut: 7 gives card_007.png and 1234 gives
    // card_1234.png.
    std::snprintf(name, sizeof name, "card_%03d.png", number);
    return name;
}

cv::Mat makeClutter(cv::Size size, std::mt19937& rng) {
    // Each channel falls between 60 and 213, so the ground is neither black nor full white.
    cv::Mat frame(size, CV_8UC3, colour(rng) * 0.6 + cv::Scalar(60, 60, 60));
    scribble(frame, cv::Rect({0, 0}, size), 45, rng);
    cv::GaussianBlur(frame, frame, {0, 0}, uniform(rng, 0.6f, 1.6f));  // a desk out of focus
    // These shapes come after the blur and stay sharp, giving the recogniser crisp false detail
    // beside the soft background.
    scribble(frame, cv::Rect({0, 0}, size), 12, rng);
    return frame;
}

// Works in layers whose order matters: clutter, card, fingers, then light, blur and noise over the
// whole frame. The last three move no geometry, so the corners noted before them stay true.
TestFrame renderFrame(const cv::Mat& picture, int number, const SceneParams& p, cv::Size size, std::mt19937& rng) {
    TestFrame out;
    out.card = number;
    out.image = makeClutter(size, rng);
    const float aspect = float(picture.cols) / float(picture.rows);

    // The card in space, one unit high, three units before a unit-focal camera.
    const double tilt = p.tiltDegrees * CV_PI / 180, axis = p.tiltAxisDegrees * CV_PI / 180,
                 roll = p.rollDegrees * CV_PI / 180;
    const cv::Vec3d k(std::cos(axis), std::sin(axis), 0);
    cv::Matx33d tiltR;
    cv::Rodrigues(k * tilt, tiltR);
    const cv::Matx33d rollR(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0, 0, 1);
    // Roll acts first and turns the card in its own plane; the tilt then turns the rolled card
    // about an axis fixed in the camera's view.
    const cv::Matx33d r = tiltR * rollR;
    const cv::Vec3d local[4] = {{-aspect / 2.0, -0.5, 0}, {aspect / 2.0, -0.5, 0}, {aspect / 2.0, 0.5, 0}, {-aspect / 2.0, 0.5, 0}};
    std::array<cv::Point2f, 4> q;
    for (int i = 0; i < 4; ++i) {
        // No corner is farther than about 0.61 from the card's centre for a 400 x 560 picture, so
        // at distance 3 the depth stays positive and the division below is sound.
        const cv::Vec3d v = r * local[i] + cv::Vec3d(0, 0, 3);
        q[i] = cv::Point2f(float(v[0] / v[2]), float(v[1] / v[2]));
    }
    // Sized and placed on the frame.
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const cv::Point2f& c : q) x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    const cv::Rect2f box(x0, y0, x1 - x0, y1 - y0);
    // The longer side of the projected bounding box sets the size, whatever the turn. An upright
    // card is 1/3 high in projection; scale 0.6 on a 480-high frame gives s = 864 and a height of
    // 288 pixels.
    const float s = p.scale * size.height / std::max(box.width, box.height);
    const float bw = box.width * s, bh = box.height * s;
    float cx, cy;
    if (p.outside > 0) {
        // Pushed over one edge so about `outside` of it leaves the frame.
        const int edge = uniformInt(rng, 0, 3);
        // Both centres are drawn whichever edge was chosen, and one is then replaced. The max
        // keeps the range from reversing when the box is larger than the frame.
        cx = uniform(rng, bw / 2, std::max(bw / 2, size.width - bw / 2));
        cy = uniform(rng, bh / 2, std::max(bh / 2, size.height - bh / 2));
        // The share is measured on the bounding box. With bw = 200 and outside = 0.25 the centre
        // is at 50, so the box runs from -50 to 150.
        if (edge == 0) cx = bw / 2 - p.outside * bw;
        if (edge == 1) cx = size.width - bw / 2 + p.outside * bw;
        if (edge == 2) cy = bh / 2 - p.outside * bh;
        if (edge == 3) cy = size.height - bh / 2 + p.outside * bh;
    } else {
        // A box that fits lands wholly inside the frame. For one that is too wide both bounds
        // become the frame's middle, so it is centred and overhangs evenly.
        cx = uniform(rng, std::min(bw / 2, size.width / 2.0f), std::max(size.width - bw / 2, size.width / 2.0f));
        cy = uniform(rng, std::min(bh / 2, size.height / 2.0f), std::max(size.height - bh / 2, size.height / 2.0f));
    }
    const cv::Point2f centre(box.x + box.width / 2, box.y + box.height / 2);
    // One factor for both axes keeps the perspective shape; the box's centre, not the card's,
    // lands on (cx, cy).
    for (cv::Point2f& c : q) c = (c - centre) * s + cv::Point2f(cx, cy);

    // Outer corners of the picture (pixel centres at integers) to those places; the
    // picture is first brought near its on-screen size, as a lens would blur it.
    const double shrink = std::min(1.0, 1.3 * p.scale * size.height / picture.rows);
    cv::Mat small;
    cv::resize(picture, small, cv::Size(), shrink, shrink, cv::INTER_AREA);
    drawCardAt(out.image, small, q);
    // Not clipped to the frame: in partial views some of these corners lie outside it.
    out.corners = q;

    // Fingers over the card's edges.
    if (p.fingers > 0) {
        const double area = std::abs(cv::contourArea(std::vector<cv::Point2f>(q.begin(), q.end())));
        const int count = uniformInt(rng, 1, 2);
        const cv::Point2f mid = (q[0] + q[2]) * 0.5f;
        for (int f = 0; f < count; ++f) {
            const int side = uniformInt(rng, 0, 3);
            const float t = uniform(rng, 0.2f, 0.8f);
            // A point 20 to 80 percent along a side, which keeps the finger's centre off the
            // corners; the modulo closes the outline from corner 3 back to 0.
            const cv::Point2f at = q[side] + (q[(side + 1) % 4] - q[side]) * t;
            const double a = p.fingers * area / count;  // the part over the card: half an ellipse
            // Half an ellipse covers pi * major * minor / 2, and with major = 2.5 * minor this
            // solves for minor. An area of 7500 gives about 43.7 and 109.3. These are half-axes,
            // as cv::ellipse() expects.
            const double minor = std::sqrt(2 * a / (CV_PI * 2.5)), major = 2.5 * minor;
            const cv::Point2f dir = mid - at;
            // The long axis points at the card's middle, so the finger reaches inwards from the
            // edge.
            const double angle = std::atan2(dir.y, dir.x) * 180 / CV_PI;
            const int b = uniformInt(rng, 90, 150), g = uniformInt(rng, 130, 180), r = uniformInt(rng, 190, 240);
            cv::ellipse(out.image, at, cv::Size(int(major), int(minor)), angle, 0, 360, cv::Scalar(b, g, r), -1, cv::LINE_AA);
        }
    }
    // Light, then the lens and the sensor.
    cv::Mat lit;
    // Floating point lets values pass 255 or drop below 0 between the steps; clamping and rounding
    // happen once, in the final conversion.
    out.image.convertTo(lit, CV_32FC3);
    for (int x = 0; x < size.width; ++x) {
        // The ramp is neutral at mid-width. With gain 1 and gradient 0.4 the left column is
        // multiplied by 0.6 and the right one by nearly 1.4.
        const float g = p.gain * (1 + p.lightGradient * (2.0f * x / size.width - 1));
        lit.col(x) *= g;
    }
    if (p.blurSigma > 0) cv::GaussianBlur(lit, lit, {0, 0}, p.blurSigma);
    if (p.noiseSigma > 0) {
        // Added after the blur, so the grain stays sharp from pixel to pixel as sensor noise does.
        cv::Mat noise(size, CV_32FC3);
        cv::randn(noise, 0, p.noiseSigma);
        lit += noise;
    }
    lit.convertTo(out.image, CV_8UC3);
    return out;
}

const std::vector<std::string>& sceneKinds() {
    // This order also sets the order in which makeTestSet() uses up its generator. A name without
    // a branch in drawScene() would get the plain base ranges.
    static const std::vector<std::string> kinds = {"frontal", "tilt",     "small",   "near",    "rotation",
                                                   "partial", "blur",     "noise",   "lighting", "fingers",
                                                   "mixed",   "unknown",  "clutter"};
    return kinds;
}

SceneParams drawScene(const std::string& kind, std::mt19937& rng) {
    SceneParams p;
    // These four are drawn for each kind, even where a branch below draws one again. Fields a
    // branch does not touch keep the defaults of SceneParams, so "blur" has no noise and full
    // light.
    p.tiltAxisDegrees = uniform(rng, 0, 180);
    p.tiltDegrees = uniform(rng, 0, 10);
    p.rollDegrees = uniform(rng, -10, 10);
    p.scale = uniform(rng, 0.5f, 0.85f);
    if (kind == "tilt") p.tiltDegrees = uniform(rng, 30, 50), p.rollDegrees = uniform(rng, -180, 180);
    else if (kind == "small") p.scale = uniform(rng, 0.25f, 0.4f), p.tiltDegrees = uniform(rng, 0, 25);
    else if (kind == "near") p.scale = uniform(rng, 0.85f, 1.0f);
    else if (kind == "rotation") p.rollDegrees = uniform(rng, -180, 180), p.tiltDegrees = uniform(rng, 0, 20);
    else if (kind == "partial") p.outside = uniform(rng, 0.1f, 0.3f);
    else if (kind == "blur") p.blurSigma = uniform(rng, 1.0f, 2.5f);
    else if (kind == "noise") p.noiseSigma = uniform(rng, 8, 20);
    else if (kind == "lighting") p.gain = uniform(rng, 0.45f, 1.5f), p.lightGradient = uniform(rng, 0.3f, 0.5f);
    else if (kind == "fingers") p.fingers = uniform(rng, 0.1f, 0.2f);
    else if (kind == "mixed" || kind == "unknown" || kind == "clutter") {
        p.tiltDegrees = uniform(rng, 0, 40);
        p.rollDegrees = uniform(rng, -180, 180);
        p.scale = uniform(rng, 0.3f, 0.9f);
        p.blurSigma = uniform(rng, 0, 1.5f);
        p.noiseSigma = uniform(rng, 0, 10);
        p.gain = uniform(rng, 0.6f, 1.3f);
        p.lightGradient = uniform(rng, 0, 0.3f);
        p.fingers = uniform(rng, 0, 0.15f);
    }
    return p;
}

std::vector<TestFrame> makeTestSet(const std::vector<std::pair<int, cv::Mat>>& known,
                                   const std::vector<std::pair<int, cv::Mat>>& unknown, int perKind,
                                   std::uint32_t seed, cv::Size size) {
    // One generator serves the whole set, so a change in one kind or in `perKind` alters the
    // frames that follow.
    std::mt19937 rng(seed);
    std::vector<TestFrame> frames;
    for (const std::string& kind : sceneKinds())
        for (int i = 0; i < perKind; ++i) {
            // Drawn for clutter as well, where the parameters go unused but still advance the
            // generator.
            const SceneParams p = drawScene(kind, rng);
            TestFrame f;
            if (kind == "clutter") {
                f.image = makeClutter(size, rng);
                f.card = -1;
                f.known = false;
            } else {
                const auto& pool = kind == "unknown" ? unknown : known;
                // The pool must not be empty, as the upper bound would then be -1. Pictures are
                // picked with replacement and may repeat.
                const auto& [number, picture] = pool[std::size_t(uniformInt(rng, 0, int(pool.size()) - 1))];
                f = renderFrame(picture, number, p, size, rng);
                f.known = kind != "unknown";
            }
            // Set last, because the assignment from renderFrame() replaces the whole frame.
            f.kind = kind;
            frames.push_back(std::move(f));
        }
    return frames;
}

Recognised recogniseFrames(platform::CardRecogniser& recogniser, const std::vector<TestFrame>& frames) {
    Recognised out;
    std::vector<platform::CardSighting> seen;
    cv::Mat grey;
    for (const TestFrame& f : frames) {
        // The grey conversion stays outside the timed part, so `millis` covers recognise() alone.
        cv::cvtColor(f.image, grey, cv::COLOR_BGR2GRAY);
        const auto start = std::chrono::steady_clock::now();
        recogniser.recognise(grey, 1, seen);
        out.millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // A frame without a sighting still adds an entry, -1 here and zero corners below, which
        // keeps the three lists in step with `frames`.
        out.found.push_back(seen.empty() ? -1 : seen[0].number);
        out.corners.push_back(seen.empty() ? std::array<cv::Point2f, 4>{} : seen[0].corners);
    }
    return out;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle
// pair: {4, 1, 3, 2} gives 2.5; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// `found` and `corners` need an entry for each frame, and each frame's kind must be one of
// sceneKinds().
Score scoreFrames(const std::vector<TestFrame>& frames, const std::vector<int>& found,
                  const std::vector<std::array<cv::Point2f, 4>>& corners) {
    Score score;
    for (const std::string& kind : sceneKinds()) score.kinds.push_back({kind});
    score.kinds.push_back({"all"});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TestFrame& f = frames[i];
        auto it = std::find_if(score.kinds.begin(), score.kinds.end(), [&](const KindScore& k) { return k.kind == f.kind; });
        // Counts each frame twice, in its own row and in "all". The pointers stay valid because no
        // row is added during the loop.
        for (KindScore* k : {&*it, &score.kinds.back()}) {
            ++k->frames;
            // A known card that was not found raises only `knownFrames`, so it lowers the recall
            // without counting as a wrong id.
            if (f.card >= 0 && f.known) {
                ++k->knownFrames;
                if (found[i] == f.card) {
                    ++k->recognised;
                    double e = 0;
                    // The mean of the four corner distances: 1, 2, 3 and 2 pixels give 2.
                    for (int c = 0; c < 4; ++c) e += cv::norm(corners[i][std::size_t(c)] - f.corners[std::size_t(c)]) / 4;
                    k->cornerErrors.push_back(e);
                } else if (found[i] >= 0) {
                    ++k->wrong;
                }
            } else if (f.card >= 0 && found[i] >= 0) {
                ++k->acceptedUnknown;
            } else if (found[i] >= 0) {
                ++k->falseOnClutter;
            }
        }
    }
    return score;
}

std::string formatScore(const Score& score) {
    std::string table = "| frames | n | recall | wrong id | unknown accepted | card on clutter | corner error median px |\n"
                        "|---|---|---|---|---|---|---|\n";
    char line[256];
    for (const KindScore& k : score.kinds) {
        // Frames of unknown cards and clutter stay out of the divisor. Rows without known frames
        // print "-" instead of a misleading 0.
        const double recall = k.knownFrames ? 100.0 * k.recognised / k.knownFrames : 0;
        // Recall is rounded to tenths as a whole number and then split: 2 of 3 gives 667, printed
        // as "66.7 %". The temporary strings live until the call ends, so their c_str() is valid
        // here.
        std::snprintf(line, sizeof line, "| %s | %d | %s | %d | %d | %d | %.2f |\n", k.kind.c_str(), k.frames,
                      k.knownFrames ? (std::to_string(int(std::lround(recall * 10)) / 10) + "." +
                                       std::to_string(int(std::lround(recall * 10)) % 10) + " %").c_str()
                                    : "-",
                      k.wrong, k.acceptedUnknown, k.falseOnClutter, median(k.cornerErrors));
        table += line;
    }
    return table;
}

}  // namespace sb::tracking_test
