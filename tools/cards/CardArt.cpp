/*
 * Draws each card as a picture and writes it as a PNG with a thumbnail. loadArtSources must
 * succeed first, because the drawing code indexes its models by a card's owner. drawCard then
 * paints the art window (scene, confetti, model), copies it into the card and draws the printed
 * layout around it. One random generator, seeded from the card number, runs through all of these
 * steps, so adding, removing or reordering a random draw changes everything drawn after it on that
 * card. Colours are BGR from 0 to 255 and image y grows downwards, which is why many angles and
 * offsets look upside down.
 */
#include "tools/cards/CardArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/Random.h"
#include "game/world/ToolNames.h"
#include "tools/cards/CardSet.h"

namespace cards {

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265f;
// Four bits give sixteen steps per pixel: a coordinate of 10.5 is passed to OpenCV as 168. Every
// call that gets coordinates from sub() must also pass kShift, or the shape lands sixteen times
// too far out.
constexpr int kShift = 4;  // sub-pixel bits for OpenCV's drawing
constexpr float kSub = 1 << kShift;

// --- small drawing helpers (anti-aliased, sub-pixel) ---

cv::Point sub(cv::Point2f p) { return {static_cast<int>(std::lround(p.x * kSub)), static_cast<int>(std::lround(p.y * kSub))}; }

// Takes the hue in degrees and the other two from 0 to 1, the ranges OpenCV uses for float HSV
// images, and converts a single pixel. Adding 360 before fmod keeps hues down to -360 valid: -80
// becomes 280, and 420 becomes 60.
cv::Scalar hsv(float h, float s, float v) {
    cv::Mat px(1, 1, CV_32FC3, cv::Scalar(std::fmod(h + 360.0f, 360.0f), s, v));
    cv::cvtColor(px, px, cv::COLOR_HSV2BGR);
    const cv::Vec3f c = px.at<cv::Vec3f>(0, 0);
    return {c[0] * 255, c[1] * 255, c[2] * 255};
}

// Model and material colours are RGB from 0 to 1, so the channels are swapped as well as scaled.
cv::Scalar bgr(glm::vec3 rgb) { return {rgb.b * 255, rgb.g * 255, rgb.r * 255}; }

// A t of 0 gives a and 1 gives b; 0.35 towards white keeps 65 percent of the first colour.
cv::Scalar mixColour(cv::Scalar a, cv::Scalar b, double t) { return a * (1 - t) + b * t; }

// The radius carries the same sub-pixel bits as the centre, so 2.5 becomes 40 sixteenths instead
// of being cut to 2 pixels.
void disc(cv::Mat& img, cv::Point2f c, float r, cv::Scalar colour) {
    cv::circle(img, sub(c), static_cast<int>(r * kSub), colour, cv::FILLED, cv::LINE_AA, kShift);
}

// The thickness is in whole pixels, without the sub-pixel bits, and the stroke straddles the
// radius: 170 with a thickness of 4 covers roughly 168 to 172.
void ring(cv::Mat& img, cv::Point2f c, float r, cv::Scalar colour, int thickness) {
    cv::circle(img, sub(c), static_cast<int>(r * kSub), colour, thickness, cv::LINE_AA, kShift);
}

// The points must run in order around the shape; the outline closes itself from the last point to
// the first. With the default outline of 0 only the fill is drawn.
void poly(cv::Mat& img, const std::vector<cv::Point2f>& pts, cv::Scalar colour, int outline = 0,
          cv::Scalar outlineColour = {}) {
    std::vector<cv::Point> p;
    for (auto q : pts) p.push_back(sub(q));
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{p}, colour, cv::LINE_AA, kShift);
    if (outline > 0) cv::polylines(img, std::vector<std::vector<cv::Point>>{p}, true, outlineColour, outline, cv::LINE_AA, kShift);
}

// An ellipse (or its arc from `from` to `to` degrees, filled) centred on c.
void oval(cv::Mat& img, cv::Point2f c, float rx, float ry, cv::Scalar colour, int from = 0, int to = 360) {
    // With y pointing down, OpenCV's angles run clockwise from the right, so 180 to 360 fills the
    // upper half. The mushroom caps and hat crowns rely on this.
    cv::ellipse(img, sub(c), cv::Size(static_cast<int>(rx * kSub), static_cast<int>(ry * kSub)), 0, from, to, colour, cv::FILLED,
                cv::LINE_AA, kShift);
}

void box(cv::Mat& img, cv::Point2f from, cv::Point2f to, cv::Scalar colour) {
    cv::rectangle(img, sub(from), sub(to), colour, cv::FILLED, cv::LINE_AA, kShift);
}

// Walks round the centre with twice as many corners as points, switching between the outer and the
// inner radius. Five points give ten corners, 36 degrees apart. The turn is in radians.
std::vector<cv::Point2f> starPoints(cv::Point2f c, float outer, float inner, int points, float turn) {
    std::vector<cv::Point2f> pts;
    for (int i = 0; i < points * 2; ++i) {
        // The quarter turn back puts the first tip straight up when turn is 0.
        const float a = turn + kPi * i / points - kPi / 2;
        const float r = i % 2 ? inner : outer;
        pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    return pts;
}

// Traces the well-known heart curve in 48 steps. Its lowest point is at -17, so dividing by 17
// scales the shape to r; y is negated because image rows grow downwards. The last term lifts the
// heart by a tenth of r, so with r = 24 the tip lies 21.6 pixels below c.
std::vector<cv::Point2f> heartPoints(cv::Point2f c, float r) {
    std::vector<cv::Point2f> pts;
    for (int i = 0; i < 48; ++i) {
        const float t = 2 * kPi * i / 48;
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        pts.emplace_back(c.x + x * r / 17, c.y - y * r / 17 - r * 0.1f);
    }
    return pts;
}

std::vector<cv::Point2f> cogPoints(cv::Point2f c, float r, int teeth) {
    std::vector<cv::Point2f> pts;
    for (int i = 0; i < teeth * 4; ++i) {
        const float a = 2 * kPi * (i + 0.5f) / (teeth * 4);
        // Four corners make one tooth: the first two sit in the gap at 0.76 r, the next two on the
        // tip at r. Eight teeth give 32 corners, 11.25 degrees apart.
        const float rr = (i / 2) % 2 ? r : r * 0.76f;
        pts.emplace_back(c.x + rr * std::cos(a), c.y + rr * std::sin(a));
    }
    return pts;
}

void star(cv::Mat& img, cv::Point2f c, float r, cv::Scalar colour, float turn = 0, int outline = 0,
          cv::Scalar outlineColour = {}) {
    poly(img, starPoints(c, r, r * 0.45f, 5, turn), colour, outline, outlineColour);
}

void sparkle(cv::Mat& img, cv::Point2f c, float r, cv::Scalar colour) {
    // The small inner radius, 0.18 against 0.45 in star(), makes the four arms thin enough to read
    // as a glint.
    poly(img, starPoints(c, r, r * 0.18f, 4, 0), colour);
}

// Vertical blend between two colours over the whole image.
void gradient(cv::Mat& img, cv::Scalar top, cv::Scalar bottom) {
    for (int y = 0; y < img.rows; ++y) {
        // Dividing by rows - 1 makes the last row exactly the bottom colour; the image therefore
        // needs at least two rows.
        const cv::Scalar c = mixColour(top, bottom, static_cast<double>(y) / (img.rows - 1));
        img.row(y).setTo(c);
    }
}

cv::Point2f randomPoint(sb::Random& rng, cv::Size size) {
    // The braces evaluate from left to right, so x is taken from the generator before y.
    return {rng.range(0.0f, static_cast<float>(size.width)), rng.range(0.0f, static_cast<float>(size.height))};
}

// --- scenery pieces ---

void cloud(cv::Mat& img, cv::Point2f c, float s, cv::Scalar colour) {
    // All shadows are painted before any puff, because drawing puff by puff would leave shadow
    // edges on top of neighbouring puffs.
    const cv::Scalar shadow = colour * 0.85;
    for (auto [dx, dy, r] : {std::tuple{-0.9f, 0.15f, 0.5f}, {0.9f, 0.15f, 0.5f}, {-0.35f, -0.2f, 0.62f}, {0.35f, -0.3f, 0.7f}, {0.0f, 0.2f, 0.6f}})
        disc(img, {c.x + dx * s, c.y + dy * s + 3}, r * s, shadow);
    // The same five discs again, 3 pixels higher and at 93 percent of the size, so a darker rim
    // shows below. Both lists must stay equal or the rim comes apart from the cloud.
    for (auto [dx, dy, r] : {std::tuple{-0.9f, 0.15f, 0.5f}, {0.9f, 0.15f, 0.5f}, {-0.35f, -0.2f, 0.62f}, {0.35f, -0.3f, 0.7f}, {0.0f, 0.2f, 0.6f}})
        disc(img, {c.x + dx * s, c.y + dy * s}, r * s * 0.93f, colour);
}

void sun(cv::Mat& img, cv::Point2f c, float r, cv::Scalar colour, int rays, float turn) {
    for (int i = 0; i < rays; ++i) {
        const float a = turn + 2 * kPi * i / rays;
        // Half the width of a ray's foot, a quarter of the spacing between rays. With 12 rays they
        // stand 30 degrees apart and each foot spans 15, leaving equal gaps.
        const float w = kPi / rays * 0.5f;
        poly(img, {{c.x + r * 1.15f * std::cos(a - w), c.y + r * 1.15f * std::sin(a - w)},
                   {c.x + r * 1.75f * std::cos(a), c.y + r * 1.75f * std::sin(a)},
                   {c.x + r * 1.15f * std::cos(a + w), c.y + r * 1.15f * std::sin(a + w)}},
             colour);
    }
    disc(img, c, r, colour);
    // A paler spot up and to the left gives the flat disc some roundness.
    disc(img, {c.x - r * 0.3f, c.y - r * 0.3f}, r * 0.35f, mixColour(colour, {255, 255, 255}, 0.5));
}

// The base is the foot of the trunk. For h = 100 the three tiers start 25, 47 and 69 pixels above
// it and peak at 63, 85 and 107, so each tier overlaps the one below and the tree ends a little
// taller than h.
void tree(cv::Mat& img, cv::Point2f base, float h, cv::Scalar leaves, cv::Scalar trunk) {
    box(img, {base.x - h * 0.06f, base.y - h * 0.3f}, {base.x + h * 0.06f, base.y}, trunk);
    for (int i = 0; i < 3; ++i) {
        const float y = base.y - h * (0.25f + 0.22f * i);
        // Each tier is narrower than the one below: the half widths are 0.36, 0.28 and 0.20 of h.
        const float w = h * (0.36f - 0.08f * i);
        poly(img, {{base.x - w, y}, {base.x, y - h * 0.38f}, {base.x + w, y}}, mixColour(leaves, {0, 0, 0}, 0.1 * i), 2,
             leaves * 0.6);
    }
}

void flower(cv::Mat& img, cv::Point2f c, float r, cv::Scalar petal) {
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPi * i / 5;
        // Petals of 0.62 r overlap, as neighbouring centres are about 1.18 r apart, so no
        // background shows between them. The whole flower reaches about 1.62 r from c.
        disc(img, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, r * 0.62f, petal);
    }
    disc(img, c, r * 0.55f, {40, 200, 255});
}

// A band of hills across the image, its top line wavy, with tufts of grass along it.
void hills(cv::Mat& img, sb::Random& rng, float baseY, float amplitude, cv::Scalar colour, int bumps) {
    // The outline starts in the lower left corner, follows the wave and ends in the lower right
    // corner, so everything below the ridge is filled and covers what was painted there before.
    std::vector<cv::Point2f> pts{{0, static_cast<float>(img.rows)}};
    const float phase = rng.range(0.0f, 2 * kPi);
    for (int x = 0; x <= img.cols; x += 8)
        pts.emplace_back(static_cast<float>(x), baseY - amplitude * std::sin(phase + bumps * kPi * x / img.cols));
    pts.emplace_back(static_cast<float>(img.cols), static_cast<float>(img.rows));
    poly(img, pts, colour, 3, colour * 0.6);
    for (int i = 0; i < 26; ++i) {
        const float x = rng.range(0.0f, static_cast<float>(img.cols));
        // This repeats the ridge's formula to find its height at x, so the two must change
        // together. Adding at least 4 pixels plants the foot of each tuft below the ridge and not
        // in the sky.
        const float y = baseY - amplitude * std::sin(phase + bumps * kPi * x / img.cols) + rng.range(4.0f, 60.0f);
        const float h = rng.range(7.0f, 15.0f);
        poly(img, {{x - 5, y}, {x - 2, y - h}, {x, y - 2}, {x + 3, y - h * 1.1f}, {x + 5, y}}, colour * 0.7);
    }
}

void mountains(cv::Mat& img, sb::Random& rng, float baseY, cv::Scalar rock) {
    // The first mountain starts left of the image so that the row does not begin with a bare slope
    // at the edge.
    float x = -40;
    while (x < img.cols + 40) {
        const float w = rng.range(110.0f, 190.0f), h = rng.range(140.0f, 240.0f);
        poly(img, {{x, baseY}, {x + w / 2, baseY - h}, {x + w, baseY}}, rock, 2, rock * 0.6);
        // The cap's lower corners lie exactly on the slopes: 0.14 w from the middle, the side of
        // the triangle has dropped to 0.72 of the height. Changing one of these factors alone
        // makes the snow stick out or leave a gap. The two points between them make the lower edge
        // ragged.
        poly(img, {{x + w / 2 - w * 0.14f, baseY - h * 0.72f}, {x + w / 2, baseY - h}, {x + w / 2 + w * 0.14f, baseY - h * 0.72f},
                   {x + w / 2 + w * 0.05f, baseY - h * 0.66f}, {x + w / 2 - w * 0.04f, baseY - h * 0.75f}},
             {250, 250, 255});
        // Moving on by less than one width makes each mountain overlap the one before, so the
        // range has no gaps down to baseY.
        x += w * rng.range(0.55f, 0.8f);
    }
}

// Sprinkles of small shapes in many colours over the whole window: the corners and
// fine detail that make every card easy to find again.
void confetti(cv::Mat& img, sb::Random& rng, int count, float hueBase, float minSize, float maxSize) {
    for (int i = 0; i < count; ++i) {
        const cv::Point2f p = randomPoint(rng, img.size());
        const float s = rng.range(minSize, maxSize);
        // The hue stays within 80 degrees either side of the base, which keeps a card's sprinkles
        // in one family of colours.
        const cv::Scalar c = hsv(hueBase + rng.range(-80.0f, 80.0f), rng.range(0.45f, 0.95f), rng.range(0.55f, 1.0f));
        const float turn = rng.range(0.0f, 2 * kPi);
        // None of the shapes below draws random numbers, so every piece uses the same calls
        // whichever shape it gets. A random draw inside a case would shift all pieces that follow.
        switch (rng.range(0, 5)) {
            case 0: star(img, p, s, c, turn, 1, c * 0.5); break;
            case 1: disc(img, p, s * 0.6f, c); ring(img, p, s * 0.6f, c * 0.5, 1); break;
            case 2:
                // 2.1 and 4.2 radians are about one and two thirds of a turn, which gives a nearly
                // equal-sided triangle.
                poly(img, {{p.x + s * std::cos(turn), p.y + s * std::sin(turn)},
                           {p.x + s * std::cos(turn + 2.1f), p.y + s * std::sin(turn + 2.1f)},
                           {p.x + s * std::cos(turn + 4.2f), p.y + s * std::sin(turn + 4.2f)}},
                     c, 1, c * 0.5);
                break;
            case 3: poly(img, {{p.x, p.y - s}, {p.x + s * 0.6f, p.y}, {p.x, p.y + s}, {p.x - s * 0.6f, p.y}}, c, 1, c * 0.5); break;
            default: sparkle(img, p, s * 1.2f, mixColour(c, {255, 255, 255}, 0.5)); break;
        }
    }
}

// --- the ten scenes; `hue` tints each, `rng` places its pieces ---

void drawScene(cv::Mat& img, int scene, float hue, bool night, sb::Random& rng) {
    const cv::Size size = img.size();
    // The ground lies between 66 and 78 percent of the way down. It is drawn before the switch, so
    // this random number is used up even by scenes that ignore it.
    const float groundY = size.height * rng.range(0.66f, 0.78f);
    // Callers pass sums larger than 9 and rely on the remainder: 34 gives scene 4. The default
    // branch is scene 9. The night flag changes scenes 0, 3 and 5; the others ignore it.
    switch (scene % 10) {
        case 0: {  // meadow: sun, clouds, hills with flowers
            gradient(img, night ? hsv(230, 0.7f, 0.35f) : hsv(200 + hue * 0.1f, 0.55f, 1.0f), hsv(190, 0.2f, 1.0f));
            sun(img, {rng.range(60.0f, 400.0f), rng.range(50.0f, 120.0f)}, 34, night ? hsv(55, 0.25f, 1) : hsv(45, 0.85f, 1),
                12, rng.range(0.0f, 1.0f));
            // Passing a size only 200 pixels high keeps the clouds' centres in the sky.
            for (int i = 0; i < 3; ++i) cloud(img, randomPoint(rng, {size.width, 200}), rng.range(28.0f, 44.0f), {255, 255, 255});
            // The far ridge must come first: the nearer one is filled down to the bottom edge and
            // hides the far one's lower part.
            hills(img, rng, groundY - 60, 28, hsv(100 + hue * 0.2f, 0.55f, 0.75f), 3);
            hills(img, rng, groundY, 20, hsv(110 + hue * 0.2f, 0.7f, 0.85f), 2);
            for (int i = 0; i < 14; ++i)
                flower(img, {rng.range(0.0f, 464.0f), rng.range(groundY + 20, 570.0f)}, rng.range(6.0f, 11.0f),
                       hsv(rng.range(0.0f, 360.0f), 0.6f, 1));
            break;
        }
        case 1: {  // beach: waves, sand, shells
            gradient(img, hsv(195, 0.6f, 1.0f), hsv(185, 0.3f, 1.0f));
            sun(img, {rng.range(320.0f, 420.0f), 80}, 30, hsv(40, 0.9f, 1), 10, 0.3f);
            // Seven waves, from y = 230 to 386. Each is filled to the bottom of the image and the
            // next covers all but its top band, so the rows must be painted from far to near.
            for (int row = 0; row < 7; ++row) {
                const float y = 230 + row * 26.0f;
                std::vector<cv::Point2f> pts{{0, static_cast<float>(size.height)}};
                for (int x = 0; x <= size.width; x += 6)
                    pts.emplace_back(static_cast<float>(x), y + 8 * std::sin(x * 0.05f + row * 1.3f + hue));
                pts.emplace_back(static_cast<float>(size.width), static_cast<float>(size.height));
                poly(img, pts, hsv(200 + row * 4, 0.5f + row * 0.05f, 1.0f - row * 0.05f), 2, {255, 255, 255});
            }
            // The sand is a low hill laid over the lower part of the waves, so it has to follow
            // them.
            hills(img, rng, groundY + 30, 12, hsv(42, 0.45f, 1.0f), 2);
            for (int i = 0; i < 10; ++i) {
                const cv::Point2f p{rng.range(0.0f, 464.0f), rng.range(groundY + 50, 570.0f)};
                poly(img, starPoints(p, 12, 5, 5, rng.range(0.0f, 1.0f)), hsv(rng.range(0.0f, 40.0f), 0.6f, 1), 2, {60, 80, 160});
            }
            break;
        }
        case 2: {  // night sky: moon, many stars, dark hills
            gradient(img, hsv(240 + hue * 0.1f, 0.8f, 0.3f), hsv(270, 0.6f, 0.55f));
            // Stars are strewn down to the ground line, and the hills painted afterwards hide
            // those behind the ridge.
            for (int i = 0; i < 70; ++i)
                star(img, randomPoint(rng, {size.width, static_cast<int>(groundY)}), rng.range(3.0f, 9.0f),
                     hsv(rng.range(40.0f, 60.0f), rng.range(0.1f, 0.6f), 1), rng.range(0.0f, 1.0f));
            disc(img, {rng.range(80.0f, 380.0f), 90}, 36, hsv(55, 0.2f, 1));
            hills(img, rng, groundY, 24, hsv(250, 0.5f, 0.35f), 3);
            break;
        }
        case 3: {  // forest: rows of trees, mushrooms
            gradient(img, hsv(160 + hue * 0.1f, 0.3f, night ? 0.45f : 0.95f), hsv(90, 0.35f, 0.9f));
            // Rows go from back to front: each stands 40 pixels lower, is 10 pixels shorter and
            // brighter than the one behind, and partly covers it.
            for (int row = 0; row < 3; ++row)
                for (int i = 0; i < 6; ++i)
                    tree(img, {rng.range(-20.0f, 484.0f), groundY - 60 + row * 40.0f}, rng.range(110.0f, 170.0f) - row * 10,
                         hsv(120 + row * 15 + rng.range(-10.0f, 10.0f), 0.7f, 0.55f + row * 0.12f), hsv(25, 0.7f, 0.45f));
            hills(img, rng, groundY + 40, 10, hsv(95, 0.6f, 0.7f), 2);
            for (int i = 0; i < 8; ++i) {
                const cv::Point2f p{rng.range(0.0f, 464.0f), rng.range(groundY + 60, 570.0f)};
                // The upper half of an ellipse is the cap; its dots follow, and the stalk hangs
                // from its flat lower edge.
                oval(img, p, 14, 10, hsv(0, 0.8f, 0.9f), 180, 360);
                disc(img, {p.x - 5, p.y - 5}, 2.5f, {255, 255, 255});
                disc(img, {p.x + 5, p.y - 4}, 2.0f, {255, 255, 255});
                box(img, {p.x - 4, p.y}, {p.x + 4, p.y + 10}, {230, 240, 250});
            }
            break;
        }
        case 4: {  // candy land: stripes and dots
            const cv::Scalar a = hsv(hue, 0.35f, 1.0f), b = hsv(hue + 40, 0.55f, 0.95f);
            img.setTo(a);
            // Each stripe is 22 pixels wide, half of the 44 pixel step. Its lower end is shifted
            // left by the full height, which gives 45 degrees, so the loop must run on to width +
            // height for the stripes to reach the lower right corner.
            for (int i = -size.height; i < size.width + size.height; i += 44)
                poly(img, {{static_cast<float>(i), 0}, {i + 22.0f, 0}, {i + 22.0f - size.height, static_cast<float>(size.height)},
                           {static_cast<float>(i - size.height), static_cast<float>(size.height)}},
                     b);
            // Odd rows start at 16 and even rows at 36, half a step apart, which staggers the
            // dots.
            for (int y = 16; y < size.height; y += 40)
                for (int x = (y / 40) % 2 ? 16 : 36; x < size.width; x += 40)
                    disc(img, {static_cast<float>(x), static_cast<float>(y)}, 6, hsv(hue + 180, 0.5f, 1));
            for (int i = 0; i < 6; ++i) {  // lollipops
                const cv::Point2f p{rng.range(30.0f, 434.0f), rng.range(groundY, 540.0f)};
                // The stick runs from the middle of the sweet, so the disc must be drawn after it
                // to hide its upper end.
                cv::line(img, sub(p), sub({p.x, p.y + 40}), {250, 250, 250}, 4, cv::LINE_AA, kShift);
                disc(img, p, 16, hsv(rng.range(0.0f, 360.0f), 0.7f, 1));
                ring(img, p, 10, {255, 255, 255}, 3);
            }
            break;
        }
        case 5: {  // mountains with snow caps and clouds
            gradient(img, hsv(210, 0.5f, night ? 0.5f : 1.0f), hsv(200, 0.15f, 1.0f));
            // Clouds come before the mountains, so a low one passes behind the peaks.
            for (int i = 0; i < 4; ++i) cloud(img, randomPoint(rng, {size.width, 160}), rng.range(22.0f, 36.0f), {250, 250, 255});
            mountains(img, rng, groundY, hsv(220 + hue * 0.1f, 0.25f, 0.65f));
            hills(img, rng, groundY + 20, 16, hsv(120, 0.5f, 0.7f), 4);
            break;
        }
        case 6: {  // town of the Now Era: houses with windows
            gradient(img, hsv(30 + hue * 0.1f, 0.4f, 1.0f), hsv(200, 0.3f, 1.0f));
            float x = -10;
            // Houses are added from left to right until the window is full, so their number, and
            // with it the number of random draws, depends on the widths drawn.
            while (x < size.width) {
                const float w = rng.range(60.0f, 100.0f), h = rng.range(150.0f, 320.0f);
                const cv::Scalar wall = hsv(rng.range(0.0f, 360.0f), 0.35f, 0.9f);
                box(img, {x, groundY - h}, {x + w, groundY + 10}, wall);
                cv::rectangle(img, sub({x, groundY - h}), sub({x + w, groundY + 10}), wall * 0.55, 2, cv::LINE_AA, kShift);
                // Windows are 14 by 18 pixels on a 24 by 30 grid. The loop limits keep them at
                // least 4 pixels from the right wall and just above the ground line, whatever size
                // the house has.
                for (float wy = groundY - h + 14; wy < groundY - 20; wy += 30)
                    for (float wx = x + 10; wx < x + w - 18; wx += 24)
                        box(img, {wx, wy}, {wx + 14, wy + 18}, rng.value() < 0.5f ? hsv(50, 0.7f, 1) : hsv(210, 0.4f, 0.6f));
                x += w + rng.range(2.0f, 12.0f);
            }
            // The street is painted after the houses because their walls reach 10 pixels below the
            // ground line; covering them leaves no strip of sky between house and road.
            img(cv::Rect(0, static_cast<int>(groundY), size.width, size.height - static_cast<int>(groundY))).setTo(hsv(0, 0, 0.45f));
            for (int lx = 0; lx < size.width; lx += 60)
                box(img, {static_cast<float>(lx), groundY + 50}, {lx + 34.0f, groundY + 60}, {255, 255, 255});
            break;
        }
        case 7: {  // Future Era: neon grid and rings
            gradient(img, hsv(270 + hue * 0.1f, 0.75f, 0.35f), hsv(300, 0.6f, 0.6f));
            for (int i = 0; i < 5; ++i)
                ring(img, {rng.range(40.0f, 420.0f), rng.range(40.0f, 260.0f)}, rng.range(20.0f, 60.0f), hsv(180 + i * 30, 0.6f, 1), 3);
            const cv::Scalar neon = hsv(180 + hue * 0.2f, 0.8f, 1);
            for (int i = 0; i <= 12; ++i) {
                // The thirteen lines are 10 pixels apart at the horizon and 90 at the bottom edge,
                // so they fan out from the middle and make the floor look as if it runs into the
                // distance.
                const float x = size.width / 2.0f + (i - 6) * 90.0f;
                cv::line(img, sub({size.width / 2.0f + (i - 6) * 10.0f, groundY - 40}), sub({x, static_cast<float>(size.height)}), neon,
                         2, cv::LINE_AA, kShift);
            }
            // The gaps between the cross lines grow by 30 percent each time, 8, 10.4, 13.5 pixels
            // and so on, to match the fanned lines.
            for (float y = groundY - 40, step = 8; y < size.height; y += step, step *= 1.3f)
                cv::line(img, sub({0, y}), sub({static_cast<float>(size.width), y}), neon, 2, cv::LINE_AA, kShift);
            break;
        }
        case 8: {  // Prehistoric Era: volcano, ferns, spotted rocks
            gradient(img, hsv(25 + hue * 0.1f, 0.55f, 1.0f), hsv(45, 0.35f, 1.0f));
            const float vx = rng.range(100.0f, 360.0f);
            // The foot is 340 pixels wide and the crater 80. The lava and the smoke below are
            // placed from the same vx and the same 230 pixel height, so those numbers belong
            // together.
            poly(img, {{vx - 170, groundY}, {vx - 40, groundY - 230}, {vx + 40, groundY - 230}, {vx + 170, groundY}}, hsv(15, 0.5f, 0.5f),
                 3, hsv(15, 0.5f, 0.3f));
            poly(img, {{vx - 40, groundY - 230}, {vx - 20, groundY - 190}, {vx, groundY - 215}, {vx + 22, groundY - 185}, {vx + 40, groundY - 230}},
                 hsv(10, 0.9f, 1));
            // Each puff sits 40 pixels above the last and is 6 larger, so the smoke widens from 20
            // to 38 as it rises.
            for (int i = 0; i < 4; ++i) cloud(img, {vx + rng.range(-40.0f, 40.0f), groundY - 260 - i * 40.0f}, 20 + i * 6.0f, {170, 170, 180});
            hills(img, rng, groundY, 14, hsv(75, 0.6f, 0.7f), 3);
            for (int i = 0; i < 7; ++i) {
                const cv::Point2f p{rng.range(0.0f, 464.0f), rng.range(groundY + 30, 560.0f)};
                oval(img, p, 24, 15, hsv(30, 0.2f, 0.6f));
                for (int s = 0; s < 4; ++s) disc(img, {p.x + rng.range(-14.0f, 14.0f), p.y + rng.range(-8.0f, 6.0f)}, 3, hsv(30, 0.3f, 0.4f));
            }
            break;
        }
        default: {  // under the sea: bubbles and weed
            gradient(img, hsv(190 + hue * 0.1f, 0.7f, 0.95f), hsv(215, 0.85f, 0.5f));
            for (int i = 0; i < 10; ++i) {
                const float x = rng.range(0.0f, 464.0f);
                std::vector<cv::Point2f> pts;
                // The ribbon's left edge is listed upwards and its right edge, 12 pixels over,
                // back downwards. Listing both upwards would make the outline cross itself. The
                // weed number i shifts the wave so that no two sway alike.
                for (int k = 0; k <= 12; ++k) pts.emplace_back(x + 10 * std::sin(k * 0.9f + i), size.height - k * 22.0f);
                for (int k = 12; k >= 0; --k) pts.emplace_back(x + 12 + 10 * std::sin(k * 0.9f + i), size.height - k * 22.0f);
                poly(img, pts, hsv(130 + rng.range(-20.0f, 20.0f), 0.7f, 0.7f), 2, hsv(140, 0.8f, 0.35f));
            }
            for (int i = 0; i < 40; ++i) {
                const cv::Point2f p = randomPoint(rng, size);
                const float r = rng.range(4.0f, 16.0f);
                // A rim and a small glint at the upper left are enough for a bubble, and the scene
                // stays visible through it.
                ring(img, p, r, {255, 255, 240}, 2);
                disc(img, {p.x - r * 0.35f, p.y - r * 0.35f}, r * 0.25f, {255, 255, 255});
            }
            break;
        }
    }
}

// "Takumo": the creature's name as its prefab and materials spell it.
std::string creatureName(int creature) {
    std::string name(game::characterDisplayName(static_cast<game::ListCharacterEnum>(creature)));
    // "TAKUMO" becomes "Takumo"; the first letter is left as it is. The cast to unsigned char
    // matters because tolower is undefined for negative values, which a plain char can hold.
    for (size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::string furMaterial(int creature) { return "Materials/Characters/" + creatureName(creature) + "/Fur"; }

// --- the model in the window ---

void paste(cv::Mat& dst, const cv::Mat& bgra, cv::Point topLeft) {
    // Blends a four-channel drawing into a three-channel image by its alpha. Parts that fall
    // outside are skipped, so a model may hang over the edge of the window.
    for (int y = 0; y < bgra.rows; ++y) {
        const int dy = topLeft.y + y;
        if (dy < 0 || dy >= dst.rows) continue;
        for (int x = 0; x < bgra.cols; ++x) {
            const int dx = topLeft.x + x;
            const cv::Vec4b s = bgra.at<cv::Vec4b>(y, x);
            if (dx < 0 || dx >= dst.cols || s[3] == 0) continue;
            cv::Vec3b& d = dst.at<cv::Vec3b>(dy, dx);
            // The colour is taken as not yet multiplied by alpha, and adding 127 rounds to the
            // nearest value. Destination 100 and source 200 at alpha 128 give 38427 / 255, so 150;
            // at alpha 255 the source comes through unchanged.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uchar>((d[c] * (255 - s[3]) + s[c] * s[3] + 127) / 255);
        }
    }
}

// The model's drawing placed with its feet at `feet` (image coordinates), with a shadow
// `lift` pixels below them.
cv::Rect placeModel(cv::Mat& img, const cv::Mat& model, cv::Point2f feet, float lift = 0) {
    // The middle of the drawing's lower edge goes to the feet, so the result can have a negative
    // corner when the model is wider or taller than the room it has.
    const cv::Point tl(static_cast<int>(feet.x - model.cols / 2.0f), static_cast<int>(feet.y - model.rows));
    cv::Mat shadow = img.clone();
    // The oval is painted solid black on a copy. Blending that copy in at 30 percent darkens the
    // ground below to 70 percent, so 200 becomes 140, and leaves the rest as it was.
    oval(shadow, {feet.x, feet.y + lift - 8}, model.cols * 0.34f, 16, {0, 0, 0});
    cv::addWeighted(img, 0.7, shadow, 0.3, 0, img);
    paste(img, model, tl);
    // The rectangle is not clipped to the image, because drawSideWindow adds its corner to a point
    // inside the drawing.
    return {tl, model.size()};
}

// --- side characters: a run creature in their own colours, with their own hat or sign ---

enum class Accessory { Bow, FlowerHat, TopHat, Crown, SunHat, Tiara, Mortarboard, StormCloud, Antenna, Bulb };

struct SideLook {
    int creature;  // ListCharacterEnum of the body
    // RGB from 0 to 1; these replace the body's Fur, Belly and Accent materials while it is drawn.
    glm::vec3 fur, belly, accent;
    float size;     // height in the window, pixels
    Accessory accessory;
};

// clang-format off
const SideLook kSideLooks[] = {
    {2, {0.78f, 0.62f, 1.00f}, {1.00f, 0.95f, 1.00f}, {0.95f, 0.40f, 0.75f}, 300, Accessory::Bow},          // Lulabel
    {0, {1.00f, 0.66f, 0.36f}, {1.00f, 0.95f, 0.86f}, {0.80f, 0.25f, 0.30f}, 400, Accessory::FlowerHat},    // MamaTakumo
    {0, {0.80f, 0.38f, 0.12f}, {0.95f, 0.85f, 0.70f}, {0.15f, 0.10f, 0.08f}, 420, Accessory::TopHat},       // PapaTakumo
    {2, {0.95f, 0.45f, 0.62f}, {1.00f, 0.92f, 0.95f}, {0.70f, 0.20f, 0.45f}, 400, Accessory::Crown},        // MamaMerisa
    {3, {0.20f, 0.62f, 0.58f}, {0.95f, 0.92f, 0.60f}, {0.95f, 0.40f, 0.30f}, 410, Accessory::SunHat},       // MamaBronto
    {4, {0.72f, 0.55f, 0.95f}, {0.95f, 0.88f, 1.00f}, {0.95f, 0.55f, 0.80f}, 400, Accessory::Tiara},        // MamaFizzel
    {1, {0.45f, 0.50f, 0.72f}, {0.85f, 0.85f, 0.95f}, {0.20f, 0.20f, 0.35f}, 400, Accessory::Mortarboard},  // Teacher
    {1, {0.52f, 0.52f, 0.52f}, {0.78f, 0.78f, 0.74f}, {0.25f, 0.25f, 0.28f}, 380, Accessory::StormCloud},   // Grumbold
    {4, {0.30f, 0.85f, 0.95f}, {0.85f, 0.95f, 1.00f}, {0.60f, 0.65f, 0.75f}, 360, Accessory::Antenna},      // Nexley
    {5, {0.95f, 0.95f, 0.98f}, {0.70f, 0.85f, 1.00f}, {0.20f, 0.45f, 0.95f}, 360, Accessory::Bulb},         // Smartello
};
// clang-format on

// A hat with a brim `brim` x s wide each side and a crown `crown` x s high.
void brimmedHat(cv::Mat& img, cv::Point2f top, float s, float brim, float crown, cv::Scalar brimColour, cv::Scalar crownColour) {
    // The brim goes first so that the crown, an upper half ellipse, stands in front of its back
    // edge.
    oval(img, {top.x, top.y + 6}, s * brim, s * brim * 0.22f, brimColour);
    oval(img, {top.x, top.y + 4}, s * 0.8f, s * crown, crownColour, 180, 360);
}

// Here top is the head point in window coordinates and s the unit of size, 0.11 of the model's
// drawing height: 400 pixels give 44. Most parts scale with s; the small fixed offsets only seat
// the piece on the head.
void drawAccessory(cv::Mat& img, Accessory a, cv::Point2f top, float s) {
    const cv::Scalar ink = kInk;
    switch (a) {
        case Accessory::Bow:
            poly(img, {{top.x, top.y + 4}, {top.x - s, top.y - s * 0.6f}, {top.x - s, top.y + s * 0.7f}}, hsv(330, 0.7f, 1), 2, ink);
            poly(img, {{top.x, top.y + 4}, {top.x + s, top.y - s * 0.6f}, {top.x + s, top.y + s * 0.7f}}, hsv(330, 0.7f, 1), 2, ink);
            disc(img, {top.x, top.y + 4}, s * 0.3f, hsv(330, 0.9f, 0.85f));
            break;
        case Accessory::FlowerHat:
            brimmedHat(img, top, s, 1.5f, 0.7f, hsv(45, 0.5f, 1), hsv(45, 0.6f, 0.95f));
            flower(img, {top.x + s * 0.5f, top.y - s * 0.2f}, s * 0.25f, hsv(350, 0.6f, 1));
            flower(img, {top.x - s * 0.3f, top.y - s * 0.35f}, s * 0.2f, hsv(200, 0.5f, 1));
            break;
        case Accessory::TopHat:
            box(img, {top.x - s * 1.1f, top.y}, {top.x + s * 1.1f, top.y + s * 0.2f}, {30, 30, 40});
            box(img, {top.x - s * 0.65f, top.y - s * 1.1f}, {top.x + s * 0.65f, top.y}, {30, 30, 40});
            box(img, {top.x - s * 0.65f, top.y - s * 0.35f}, {top.x + s * 0.65f, top.y - s * 0.15f}, hsv(0, 0.8f, 0.8f));
            break;
        case Accessory::Crown:
        case Accessory::Tiara: {
            // The tiara uses the crown's outline at 60 percent of the height, with a jewel of
            // another colour.
            const float h = a == Accessory::Crown ? s : s * 0.6f;
            poly(img, {{top.x - s, top.y + 4}, {top.x - s, top.y - h * 0.6f}, {top.x - s * 0.5f, top.y - h * 0.1f}, {top.x, top.y - h},
                       {top.x + s * 0.5f, top.y - h * 0.1f}, {top.x + s, top.y - h * 0.6f}, {top.x + s, top.y + 4}},
                 hsv(48, 0.85f, 1), 2, ink);
            disc(img, {top.x, top.y - h * 0.2f}, s * 0.15f, hsv(a == Accessory::Crown ? 0.0f : 300.0f, 0.8f, 0.9f));
            break;
        }
        case Accessory::SunHat:
            brimmedHat(img, top, s, 1.8f, 0.6f, hsv(55, 0.7f, 1), hsv(55, 0.8f, 0.95f));
            box(img, {top.x - s * 0.8f, top.y - s * 0.05f}, {top.x + s * 0.8f, top.y + s * 0.12f}, hsv(190, 0.7f, 0.9f));
            break;
        case Accessory::Mortarboard:
            poly(img, {{top.x - s * 1.2f, top.y - s * 0.3f}, {top.x, top.y - s * 0.7f}, {top.x + s * 1.2f, top.y - s * 0.3f}, {top.x, top.y + s * 0.1f}},
                 {40, 30, 30}, 2, {90, 90, 90});
            cv::line(img, sub({top.x, top.y - s * 0.3f}), sub({top.x + s * 0.9f, top.y + s * 0.4f}), hsv(50, 0.9f, 1), 3, cv::LINE_AA, kShift);
            disc(img, {top.x + s * 0.9f, top.y + s * 0.45f}, s * 0.12f, hsv(50, 0.9f, 1));
            break;
        case Accessory::StormCloud:
            // The cloud hangs clear above the head, and the bolt drawn after it comes out of its
            // lower edge.
            cloud(img, {top.x, top.y - s * 1.1f}, s * 0.8f, {150, 140, 140});
            poly(img, {{top.x - 6, top.y - s * 0.6f}, {top.x + 8, top.y - s * 0.6f}, {top.x + 1, top.y - s * 0.25f}, {top.x + 9, top.y - s * 0.25f},
                       {top.x - 8, top.y + s * 0.15f}, {top.x - 2, top.y - s * 0.2f}, {top.x - 10, top.y - s * 0.2f}},
                 hsv(52, 0.9f, 1), 1, ink);
            break;
        case Accessory::Antenna:
            cv::line(img, sub({top.x, top.y + 6}), sub({top.x + s * 0.3f, top.y - s * 0.9f}), {200, 200, 200}, 3, cv::LINE_AA, kShift);
            disc(img, {top.x + s * 0.3f, top.y - s * 0.95f}, s * 0.22f, hsv(0, 0.8f, 1));
            ring(img, {top.x + s * 0.3f, top.y - s * 0.95f}, s * 0.4f, hsv(180, 0.8f, 1), 2);
            break;
        case Accessory::Bulb:
            disc(img, {top.x, top.y - s * 0.9f}, s * 0.5f, hsv(55, 0.7f, 1));
            box(img, {top.x - s * 0.2f, top.y - s * 0.45f}, {top.x + s * 0.2f, top.y - s * 0.2f}, {160, 160, 160});
            for (int i = 0; i < 7; ++i) {
                // From pi to 2 pi is the upper half circle, so the seven rays stand 30 degrees
                // apart from left, over the top, to right, and none runs down into the head.
                const float ang = kPi + kPi * i / 6;
                cv::line(img, sub({top.x + s * 0.65f * std::cos(ang), top.y - s * 0.9f + s * 0.65f * std::sin(ang)}),
                         sub({top.x + s * 0.9f * std::cos(ang), top.y - s * 0.9f + s * 0.9f * std::sin(ang)}), hsv(50, 0.9f, 1), 3, cv::LINE_AA, kShift);
            }
            break;
    }
}

// --- the printed layout around the window ---

cv::Scalar kindColour(const CardInfo& card, const ArtSources& sources) {
    switch (card.kind) {
        case Kind::Character:  // the creature's own fur, a shade deeper so white text reads on it
            // Character owners count from 0 and index the models directly, unlike gadget and side
            // owners, which count from 1.
            return bgr(sources.characters[static_cast<size_t>(card.owner)].materialColour(furMaterial(card.owner)) * 0.9f);
        case Kind::Gadget: return card.special ? bgr({0.90f, 0.70f, 0.12f}) : bgr({0.16f, 0.43f, 0.86f});
        case Kind::Side: return bgr({0.22f, 0.66f, 0.35f});
    }
    // The cases above each return, so this is reached only if the kind holds some other value.
    return {};
}

void drawKindSymbol(cv::Mat& img, const CardInfo& card, cv::Scalar colour) {
    const cv::Point2f c(kSymbolCentre);
    // The coloured disc is the ground, the white ring lies just inside the rim and the ink ring on
    // it. The star, cog or heart then tells the kind by shape as well as by colour.
    disc(img, c, kSymbolRadius, colour);
    ring(img, c, kSymbolRadius - 2.5f, {255, 255, 255}, 4);
    ring(img, c, kSymbolRadius, kInk, 3);
    switch (card.kind) {
        case Kind::Character: star(img, c, 26, {255, 255, 255}, 0, 2, kInk); break;
        case Kind::Gadget:
            poly(img, cogPoints(c, 27, 8), {255, 255, 255}, 2, kInk);
            // A small disc in the card's colour fills the middle of the white cog and makes its
            // hole.
            disc(img, c, 9, colour);
            break;
        case Kind::Side: poly(img, heartPoints(c, 24), {255, 255, 255}, 2, kInk); break;
    }
}

std::string footText(const CardInfo& card) {
    if (card.kind == Kind::Gadget) return card.special ? "SPECIAL" : "NORMAL";
    // The place counts from 0 but is printed from 1: place 0 in a group of 20 reads "1/20".
    return std::to_string(card.place + 1) + "/" + std::to_string(card.groupSize);
}

// Must run after the art has been copied into the card, since the window's border overlaps the
// picture's edge. It goes on with the generator the window used, so the dots and sparkles here
// depend on how many numbers the art took.
void drawLayout(cv::Mat& card, const CardInfo& info, const ArtSources& sources, sb::Random& rng) {
    const cv::Scalar colour = kindColour(info, sources);
    // The band under the art window, dotted so the frame itself is not a flat area.
    for (int i = 0; i < 60; ++i) {
        // Dots are strewn over the whole band; the banner and the foot line drawn later cover some
        // of them.
        const cv::Point2f p{rng.range(6.0f, 498.0f), rng.range(598.0f, 700.0f)};
        disc(card, p, rng.range(1.5f, 3.5f), mixColour(colour, {255, 255, 255}, 0.35));
    }
    cv::rectangle(card, {12, 12}, {491, 691}, mixColour(colour, {255, 255, 255}, 0.6), 2, cv::LINE_AA);
    cv::rectangle(card, kArtWindow, kInk, 3, cv::LINE_AA);
    if (info.special)
        for (int i = 0; i < 26; ++i) {
            // Each sparkle picks a spot along an edge, then upright or level edges, then which of
            // the two. All lie in the margin outside the art window, and the badge, symbol and
            // banner are painted over any that fall beneath them.
            const float t = rng.value();
            const bool side = rng.value() < 0.5f;
            const cv::Point2f p = side ? cv::Point2f(rng.value() < 0.5f ? 10.0f : 494.0f, 20 + t * 660)
                                       : cv::Point2f(20 + t * 464, rng.value() < 0.5f ? 10.0f : 694.0f);
            sparkle(card, p, rng.range(6.0f, 11.0f), {255, 255, 255});
        }

    // Number badge.
    disc(card, kBadgeCentre, kBadgeRadius, {255, 255, 255});
    ring(card, kBadgeCentre, kBadgeRadius - 2, kInk, 5);
    ring(card, kBadgeCentre, kBadgeRadius - 9, colour, 3);
    char number[8];
    // Padded to three digits, so card 7 prints as "007".
    std::snprintf(number, sizeof number, "%03d", info.number);
    sources.font.drawCentred(card, number, kBadgeCentre, sources.font.fit(number, 38, 62), kInk);

    drawKindSymbol(card, info, colour);

    // Name banner.
    const cv::Scalar cream(220, 246, 255);
    // The order matters: the cream face, then discs in the card's colour that bite off its
    // corners, then the border.
    cv::rectangle(card, kBanner, cream, cv::FILLED, cv::LINE_AA);
    for (int k = 0; k < 4; ++k)  // rounded corners
        disc(card, {k % 2 ? kBanner.x + kBanner.width - 1.0f : kBanner.x + 0.0f, k / 2 ? kBanner.y + kBanner.height - 1.0f : kBanner.y + 0.0f},
             10, colour);
    // Drawn after the corner discs, which would otherwise wipe out parts of this line.
    cv::rectangle(card, kBanner, kInk, 4, cv::LINE_AA);
    const cv::Point2f bannerCentre(kBanner.x + kBanner.width / 2.0f, kBanner.y + kBanner.height / 2.0f);
    sources.font.drawCentred(card, info.name, bannerCentre, sources.font.fit(info.name, 46, kBanner.width - 40.0f), kInk);

    // Foot line.
    const cv::Point2f footLeft(kFoot.x + 60.0f, kFoot.y + kFoot.height / 2.0f);
    sources.font.drawCentred(card, "SUNBUN", footLeft, 18, {255, 255, 255}, 2, kInk);
    const std::string foot = footText(info);
    sources.font.drawCentred(card, foot, {kFoot.x + kFoot.width - 60.0f, footLeft.y}, 18, {255, 255, 255}, 2, kInk);
    // Small groups also show the place as a row of stars, while the creatures' groups of 20 get
    // none. Four stars sit at -33, -11, 11 and 33 pixels from the middle; place 1 colours the
    // first two gold and leaves the rest white.
    for (int i = 0; i < info.groupSize && info.groupSize <= 4; ++i)
        star(card, {kFoot.x + kFoot.width / 2.0f + (i - (info.groupSize - 1) / 2.0f) * 22, footLeft.y}, 8,
             i <= info.place ? cv::Scalar(40, 210, 255) : cv::Scalar(255, 255, 255), 0, 1, kInk);
}

// --- what each kind shows in its window ---

struct CharacterShot {
    float yaw, pitch, roll;
    float height;  // of the drawing, pixels
    float x;       // feet position across the window, 0..1
};

// Twenty shots per creature: each animation pose twice, from different sides and sizes.
// clang-format off
const CharacterShot kShots[20] = {
    {  0,  8,   0, 430, 0.50f}, { 35, 10,   0, 400, 0.40f}, {-30, 12,  -6, 420, 0.58f}, { 20,  5,   8, 380, 0.46f},
    {-45, 15,   0, 400, 0.55f}, { 60, 12,   0, 360, 0.45f}, {-15, 20,  10, 440, 0.52f}, { 25,  0,  -8, 420, 0.60f},
    {-60,  8,   0, 380, 0.40f}, { 10, 25,   0, 400, 0.50f}, { 40, 18,  12, 330, 0.64f}, {-25,  4,   0, 360, 0.36f},
    {150, 10,   0, 410, 0.50f}, {-80, 10,   0, 390, 0.45f}, { 80, 15,  -5, 400, 0.55f}, {-10, 30,   0, 350, 0.42f},
    { 30, -5,   0, 450, 0.50f}, {-40, 22,  -10,380, 0.62f}, {  5, 12,   6, 300, 0.35f}, { 55,  8,   0, 440, 0.48f},
};
// clang-format on

// The run's animations a card shows, cheerful ones only (the run's end, a fall, is left
// out); the last is shown at a third moment so no two cards share a pose.
constexpr const char* kCardClips[] = {"Idle", "Run", "Jump", "Hit", "TakeOff", "Fly", "Land", "BlastTube", "PushAttack", "Jump"};
constexpr int kCardClipCount = sizeof(kCardClips) / sizeof(kCardClips[0]);

// Pose `variant` of a creature: a card clip at one of its telling moments.
ModelPose cardPose(const ModelView& model, int variant) {
    ModelPose pose;
    // The remainder picks the clip and the quotient the moment in it. Variants 2 and 12 show
    // "Jump" at moments 0 and 1; variants 9 and 19 reach its second entry in the list, where the
    // added 2 gives moments 2 and 3.
    pose.clip = kCardClips[variant % kCardClipCount];
    const size_t moment = static_cast<size_t>(variant / kCardClipCount + (variant % kCardClipCount == kCardClipCount - 1 ? 2 : 0));
    // A moment past the end falls back to the clip's last one; a clip without any leaves the pose
    // at its default time.
    if (const std::vector<float> times = model.poseTimes(pose.clip); !times.empty())
        pose.time = times[std::min(times.size() - 1, moment)];
    return pose;
}

// Poses in the air are drawn above the ground, with their shadow left below.
float liftFor(const ModelPose& pose) { return pose.clip == "Fly" || pose.clip == "TakeOff" || pose.clip == "Jump" ? 60.0f : 0.0f; }

void drawCharacterWindow(cv::Mat& art, const CardInfo& info, const ArtSources& sources, sb::Random& rng) {
    const ModelView& model = sources.characters[static_cast<size_t>(info.owner)];
    // The place picks both the shot and, through cardPose, the clip, so it must stay below the 20
    // entries of kShots.
    const CharacterShot& shot = kShots[info.place];
    ModelPose pose = cardPose(model, info.place);
    pose.yaw = shot.yaw;
    pose.pitch = shot.pitch;
    pose.roll = shot.roll;
    // A creature's twenty places run through the ten scenes twice. The step of 3 per owner gives
    // the six creatures different scenes for the same place: 0, 3, 6, 9, 2 and 5 at place 0.
    // Places 5, 12 and 19 ask for night.
    drawScene(art, info.place + info.owner * 3, static_cast<float>(info.owner * 60), info.place % 7 == 5, rng);
    // Confetti comes before the model, so it fills the background without covering the creature.
    confetti(art, rng, 55, static_cast<float>(info.owner * 60 + info.place * 17), 5, 12);
    // The drawing is a little narrower than tall: a height of 430 gives a width of 365.
    const cv::Mat drawing = model.draw(pose, {static_cast<int>(shot.height * 0.85f), static_cast<int>(shot.height)});
    // The lift raises the feet and is handed on for the shadow too. The two cancel out, so the
    // shadow stays 26 pixels above the lower edge whether the creature stands or jumps.
    placeModel(art, drawing, {shot.x * art.cols, art.rows - 18.0f - liftFor(pose)}, liftFor(pose));
}

void drawGadgetWindow(cv::Mat& art, const CardInfo& info, const ArtSources& sources, sb::Random& rng) {
    // Gadget owners count from 1, the list from 0.
    const ModelView& model = sources.gadgets[static_cast<size_t>(info.owner - 1)];
    // Spreads the gadgets evenly round the colour wheel, about 13.8 degrees apart.
    const float hue = info.owner * 360.0f / 26;
    if (info.special) {  // gold rays from behind the gadget, sparkles all round
        art.setTo(hsv(42, 0.75f, 1.0f));
        const cv::Point2f c(art.cols / 2.0f, art.rows * 0.48f);
        for (int i = 0; i < 24; ++i) {
            const float a = 2 * kPi * i / 24 + hue;
            // The rays start 15 degrees apart and are about 7.4 wide, so gold and pale yellow take
            // nearly equal shares. 700 pixels reaches past the window's corners from its middle,
            // so no ray ends in view.
            poly(art, {c, {c.x + 700 * std::cos(a), c.y + 700 * std::sin(a)}, {c.x + 700 * std::cos(a + 0.13f), c.y + 700 * std::sin(a + 0.13f)}},
                 hsv(50, 0.45f, 1));
        }
        for (int i = 0; i < 40; ++i) sparkle(art, randomPoint(rng, art.size()), rng.range(6.0f, 18.0f), {255, 255, 255});
        confetti(art, rng, 45, 45, 5, 11);
    } else {
        // Seven shares no factor with ten, so ten gadgets in a row get ten different scenes:
        // owners 1, 2 and 3 get 7, 4 and 1.
        drawScene(art, info.owner * 7, hue, false, rng);
        confetti(art, rng, 60, hue, 5, 12);
    }
    // A ring of light behind the gadget, so its outline stands out on any scene.
    const cv::Point2f c(art.cols / 2.0f + rng.range(-30.0f, 30.0f), art.rows * 0.5f);
    disc(art, c, 170, mixColour(hsv(hue, 0.3f, 1), {255, 255, 255}, 0.4));
    // A halftone of dots in the light, so even behind the gadget no area is flat.
    for (float y = c.y - 160; y <= c.y + 160; y += 16)
        for (float x = c.x - 160 + (static_cast<int>((y - c.y) / 16) % 2 ? 8.0f : 0.0f); x <= c.x + 160; x += 16) {
            // The grid covers a square, and the distance test keeps the dots inside a circle of
            // 140. They grow from 2 pixels in the middle to nearly 5 at the rim.
            const float d = std::hypot(x - c.x, y - c.y);
            if (d < 140) disc(art, {x, y}, 2.0f + 3.0f * d / 140, hsv(hue + rng.range(-40.0f, 40.0f), rng.range(0.2f, 0.5f), 1));
        }
    // The ring at 170 edges the light and the one at 150 lies inside it; the stars below are
    // centred between them at 160.
    ring(art, c, 170, kInk, 4);
    ring(art, c, 150, hsv(hue + 180, 0.6f, 1), 6);
    for (int i = 0; i < 16; ++i) {
        // The random shift of up to 0.2 radians is about half the 22.5 degree spacing, so the
        // stars look uneven but keep their order round the ring.
        const float a = 2 * kPi * i / 16 + rng.range(0.0f, 0.2f);
        star(art, {c.x + 160 * std::cos(a), c.y + 160 * std::sin(a)}, 9, info.special ? hsv(45, 0.9f, 1) : hsv(hue + 90, 0.6f, 1), a, 1, kInk);
    }
    ModelPose pose;
    // Yaw and roll change sign on the special card, so a gadget's two cards show it from opposite
    // sides.
    pose.yaw = info.special ? -30.0f : 30.0f;
    pose.pitch = 18;
    pose.roll = info.special ? 8.0f : -6.0f;
    const cv::Mat drawing = model.draw(pose, {270, 270});
    // 135 is half of the 270 pixel drawing, which puts the gadget in the middle of the light. The
    // two numbers must change together.
    paste(art, drawing, {static_cast<int>(c.x - 135), static_cast<int>(c.y - 135)});
    // These last sparkles are drawn over the gadget itself, unlike the earlier ones behind it.
    if (info.special)
        for (int i = 0; i < 8; ++i)
            sparkle(art, {c.x + rng.range(-150.0f, 150.0f), c.y + rng.range(-150.0f, 150.0f)}, rng.range(8.0f, 16.0f), {255, 255, 255});
}

void drawSideWindow(cv::Mat& art, const CardInfo& info, const ArtSources& sources, sb::Random& rng) {
    // Side owners count from 1, so kSideLooks must keep the order of the card numbering: a moved
    // row would put one character's looks on another's cards.
    const SideLook& look = kSideLooks[info.owner - 1];
    const std::string base = "Materials/Characters/" + creatureName(look.creature) + "/";
    // The new colours are keyed by material name and passed to draw(), so the same loaded model
    // serves the creature's own cards and the side characters built on it.
    const Recolour recolour{{base + "Fur", look.fur}, {base + "Belly", look.belly}, {base + "Accent", look.accent}};
    const ModelView& model = sources.characters[static_cast<size_t>(look.creature)];
    // Up to four cards each: four different clips (steps of two through the first nine) and scenes.
    ModelPose pose = cardPose(model, (info.owner * 7 + info.place * 2) % (kCardClipCount - 1));
    // Places 0 to 3 turn the body to -30, -10, 10 and 30, so a character's cards also differ in
    // the side they show.
    pose.yaw = -30.0f + 20.0f * info.place;
    pose.pitch = 10;
    // A step of 3 per place gives a character's four cards four different scenes.
    drawScene(art, info.owner * 3 + info.place * 3 + 1, info.owner * 36.0f, info.place == 1, rng);
    confetti(art, rng, 55, info.owner * 36.0f + info.place * 50, 5, 12);
    const float height = look.size - 20.0f * info.place;
    // The hat or sign goes on the top of the head, wherever the pose has put it.
    std::vector<cv::Point2f> headTop;
    // Asks draw() for one extra point, set 0.3 above the "Head" part, and gets its position in the
    // drawing back in headTop. Passing exactly one anchor is what makes headTop[0] the head.
    const cv::Mat drawing = model.draw(pose, {static_cast<int>(height * 0.85f), static_cast<int>(height)}, recolour,
                                       {{"Head", {0, 0.3f, 0}}}, &headTop);
    const cv::Rect placed =
        placeModel(art, drawing, {art.cols * (0.42f + 0.06f * info.place), art.rows - 18.0f - liftFor(pose)}, liftFor(pose));
    // The head point is relative to the drawing, so the drawing's corner in the window is added.
    // This comes after placeModel so that the hat lies over the fur.
    drawAccessory(art, look.accessory, headTop[0] + cv::Point2f(placed.tl()), height * 0.11f);
}

}  // namespace

// Loads the font and all models up front and gives up at the first that fails, returning that
// error, so a caller holds either complete sources or none.
sb::Result<ArtSources> loadArtSources(const fs::path& contentRoot) {
    auto font = Font::loadDefault();
    if (!font) return font.error();
    ArtSources s{std::move(*font), {}, {}};
    for (int c = 0; c < game::kCharacterCount; ++c) {
        // The models are added in number order, so a creature's number is its index. For Takumo
        // the path ends in "PLY_Takumo.prefab".
        auto model = ModelView::load(contentRoot, "packs/runner/characters/PLY_" + creatureName(c) + ".prefab");
        if (!model) return model.error();
        s.characters.push_back(std::move(*model));
    }
    // Gadget numbers start at 1, so gadget g ends up at index g - 1, which drawGadgetWindow relies
    // on.
    for (int g = 1; g <= game::kGadgetCount; ++g) {
        auto model = ModelView::load(contentRoot, "packs/runner/gadgets/" + game::toolName(static_cast<game::ListToolsEnum>(g)) + ".prefab");
        if (!model) return model.error();
        s.gadgets.push_back(std::move(*model));
    }
    return s;
}

cv::Mat drawCard(int number, const ArtSources& sources) {
    const CardInfo info = cardInfo(number);
    // Each card has its own seed, so a card can be drawn alone or in any order and does not depend
    // on the cards drawn before it.
    sb::Random rng(0x5EED0000u + static_cast<uint64_t>(number));
    // The whole card starts in the kind's colour; what the later steps leave uncovered is the
    // visible frame.
    cv::Mat card(kCardHeight, kCardWidth, CV_8UC3, kindColour(info, sources));
    // The pixels are not set here, so each window function has to cover the whole area first. The
    // scenes do so with a gradient or a flat fill, the special gadget cards with their gold
    // ground.
    cv::Mat art(kArtWindow.size(), CV_8UC3);
    switch (info.kind) {
        case Kind::Character: drawCharacterWindow(art, info, sources, rng); break;
        case Kind::Gadget: drawGadgetWindow(art, info, sources, rng); break;
        case Kind::Side: drawSideWindow(art, info, sources, rng); break;
    }
    // The art is drawn in an image of its own, so shapes that run over its edge are cut off there
    // and do not spill onto the frame.
    art.copyTo(card(kArtWindow));
    drawLayout(card, info, sources, rng);
    // The dark outline last, so nothing drawn near the edge covers the card's corners.
    cv::rectangle(card, {0, 0}, {kCardWidth - 1, kCardHeight - 1}, kInk, 2 * kOutline - 1);
    return card;
}

cv::Mat thumbnail(const cv::Mat& card) {
    cv::Mat t;
    // Area averaging takes in every source pixel when shrinking, so thin outlines fade evenly and
    // do not break up.
    cv::resize(card, t, {kThumbWidth, kThumbHeight}, 0, 0, cv::INTER_AREA);
    return t;
}

std::vector<unsigned char> encodePng(const cv::Mat& image) {
    std::vector<unsigned char> bytes;
    // The compression level is fixed because it affects the file's bytes, and the tests compare
    // these with the built files.
    cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 6});
    return bytes;
}

// Pages, thumbnails and tests find the pictures by this name, so changing it means rebuilding them
// together. Card 7 is "card_007.png".
std::string cardFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "card_%03d.png", number);
    return name;
}

sb::Result<void> writePng(const fs::path& file, const cv::Mat& image) { return writeFile(file, encodePng(image)); }

// Replaces an existing file. The folder must already be there, since opening a stream does not
// create one; writeArt takes care of that for its own files.
sb::Result<void> writeFile(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check covers opening and writing, because a stream that failed to open stays in the
    // failed state through write().
    if (!out) return sb::makeError("cannot write '" + file.string() + "'; check that the folder is writable");
    return {};
}

sb::Result<void> writeArt(const fs::path& outDir, const ArtSources& sources) {
    std::error_code ec;
    // Creates outDir on the way to its subfolder. Folders that already exist are not an error, so
    // the command can run again over an earlier result.
    fs::create_directories(outDir / "thumbs", ec);
    if (ec) return sb::makeError("cannot create '" + (outDir / "thumbs").string() + "': " + ec.message());
    for (int n = 0; n < game::kCardCount; ++n) {
        const cv::Mat card = drawCard(n, sources);
        // The first failure ends the run and is passed on; files written before it stay in place.
        if (auto r = writePng(outDir / cardFileName(n), card); !r) return r;
        // The thumbnail is shrunk from the picture just drawn, so the two cannot differ and the
        // card is drawn once.
        if (auto r = writePng(outDir / "thumbs" / cardFileName(n), thumbnail(card)); !r) return r;
    }
    return {};
}

}  // namespace cards
