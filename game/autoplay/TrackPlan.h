#pragma once
// The run pilot's picture of the track ahead and its plan through it. The picture is
// a grid: places across the track (left to right) by rows ahead of the character,
// each row the stretch the world moves past in one planning step; a cell is blocked
// when an obstacle overlaps the character standing there. The plan is the way through
// the grid that lives longest, picks up the most on the way and swerves least, where
// each row the character can move only as far as its steering allows.
//
// Pure values, no World: the pilot fills the grid from the physics queries.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

struct TrackGrid {
    float firstX = -4.5f;   // the leftmost place's x
    float placeStep = 0.5f; // between places
    int places = 19;
    float rowLength = 1;    // units along z per row
    int rows = 0;
    std::vector<uint8_t> blocked;  // rows x places
    std::vector<uint8_t> snacks;   // snacks taken passing the cell
    std::vector<uint8_t> pickups;  // gadget pickups taken passing the cell

    TrackGrid() = default;
    TrackGrid(int rows, float rowLength);
    float placeX(int place) const { return firstX + placeStep * float(place); }
    int nearestPlace(float x) const;
    uint8_t& at(std::vector<uint8_t>& layer, int row, int place) { return layer[size_t(row * places + place)]; }
    uint8_t at(const std::vector<uint8_t>& layer, int row, int place) const { return layer[size_t(row * places + place)]; }
    // Marks what a box [minX, maxX] x [minZ, maxZ] (z relative to the character)
    // covers for a character `halfWidth` wide and `halfDepth` deep.
    void addBox(std::vector<uint8_t>& layer, float minX, float maxX, float minZ, float maxZ, float halfWidth,
                float halfDepth);
};

struct TrackPlan {
    std::vector<float> way;  // x of the best way at the start of each row (row 0: the place now)
    int survivedRows = 0;    // rows the best way stays clear (rows of the grid: all of them)
    int firstBlockedHere = -1;  // first blocked row at the character's place; -1: none
};

// `x`: the character's x now; `reach`: places it can move per row.
TrackPlan planTrack(const TrackGrid& grid, float x, int reach);

}  // namespace game
