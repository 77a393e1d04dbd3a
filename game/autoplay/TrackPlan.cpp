#include "game/autoplay/TrackPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace game {

namespace {
// Scores of a way: each row lived counts most, then gadget pickups, then snacks, less
// a little for every place swerved.
constexpr int kRowScore = 16, kPickupScore = 12, kSnackScore = 2, kSwerveCost = 1;
// A place an obstacle closes within this many rows costs more the sooner it closes, so
// a way leaves a lane early rather than at the last possible row.
constexpr int kPressureRows = 8, kPressureCost = 3;
}  // namespace

TrackGrid::TrackGrid(int rowCount, float length)
    : rowLength(length), rows(rowCount), blocked(size_t(rowCount * places)), snacks(size_t(rowCount * places)),
      pickups(size_t(rowCount * places)) {}

int TrackGrid::nearestPlace(float x) const {
    return std::clamp(int(std::lround((x - firstX) / placeStep)), 0, places - 1);
}

void TrackGrid::addBox(std::vector<uint8_t>& layer, float minX, float maxX, float minZ, float maxZ, float halfWidth,
                       float halfDepth) {
    for (int row = 0; row < rows; ++row) {
        const float z0 = rowLength * float(row) - halfDepth, z1 = rowLength * float(row + 1) + halfDepth;
        if (z1 <= minZ || z0 >= maxZ) continue;
        for (int p = 0; p < places; ++p) {
            const float px = placeX(p);
            if (px + halfWidth > minX && px - halfWidth < maxX) {
                uint8_t& cell = at(layer, row, p);
                if (cell < 255) ++cell;
            }
        }
    }
}

TrackPlan planTrack(const TrackGrid& g, float x, int reach) {
    TrackPlan plan;
    if (g.rows <= 0) {
        plan.way.push_back(x);
        return plan;
    }
    const int start = g.nearestPlace(x);
    for (int row = 0; row < g.rows; ++row)
        if (g.at(g.blocked, row, start)) {
            plan.firstBlockedHere = row;
            break;
        }
    // value[row][place]: the best score from that cell on; next[row][place]: the place
    // of the row after on that best way. Filled from the far end back.
    const int P = g.places;
    std::vector<int> value(size_t((g.rows + 1) * P)), next(size_t(g.rows * P), 0), lived(size_t((g.rows + 1) * P));
    for (int p = 0; p < P; ++p) {
        value[size_t(g.rows * P + p)] = g.rows * kRowScore;
        lived[size_t(g.rows * P + p)] = g.rows;
    }
    std::vector<int> open(size_t((g.rows + 1) * P), kPressureRows);  // rows until the place closes
    for (int row = g.rows - 1; row >= 0; --row)
        for (int p = 0; p < P; ++p)
            open[size_t(row * P + p)] =
                g.at(g.blocked, row, p) ? 0 : std::min(kPressureRows, open[size_t((row + 1) * P + p)] + 1);
    for (int row = g.rows - 1; row >= 0; --row)
        for (int p = 0; p < P; ++p) {
            const size_t cell = size_t(row * P + p);
            if (g.at(g.blocked, row, p)) {
                value[cell] = row * kRowScore;
                lived[cell] = row;
                next[cell] = p;
                continue;
            }
            int best = -1 << 30, bestPlace = p;
            for (int q = std::max(0, p - reach); q <= std::min(P - 1, p + reach); ++q) {
                const int v = value[size_t((row + 1) * P + q)] - kSwerveCost * std::abs(q - p);
                if (v > best) {
                    best = v;
                    bestPlace = q;
                }
            }
            value[cell] = best + kSnackScore * g.at(g.snacks, row, p) + kPickupScore * g.at(g.pickups, row, p) -
                          kPressureCost * (kPressureRows - open[cell]);
            next[cell] = bestPlace;
            lived[cell] = lived[size_t((row + 1) * P + bestPlace)];
        }
    plan.survivedRows = lived[size_t(start)];
    int place = start;
    for (int row = 0; row < g.rows; ++row) {
        plan.way.push_back(g.placeX(place));
        if (g.at(g.blocked, row, place)) break;
        place = next[size_t(row * P + place)];
    }
    return plan;
}

}  // namespace game
