#pragma once
// Tracker data: the features of every card picture of a set, prepared ahead by
// `sunbun-cards index` and loaded by the tracker. One versioned binary file holds the
// whole set; a reader of outside input, so every count and size is checked on read
// and a bad file is refused with an error naming it, never trusted.
//
// File layout (little-endian):
//   "SBTRKDAT" | u32 version (kTrackerDataVersion) | u32 descriptor bytes (32) | u32 cards
//   per card: i32 number | u32 width | u32 height | u32 keypoints
//             keypoints x (f32 x, f32 y, f32 size, f32 angle, u8 octave, 3 bytes zero)
//             keypoints x descriptor bytes
//             thumbnail: kThumbSide x kThumbSide grey bytes | u64 distinct tiles
//   u32 "DONE" trailer; nothing after it.
// Keypoint positions are in the card picture's pixels, pixel centres at integers.
// The thumbnail is the whole picture squeezed into a square; its kThumbTiles x
// kThumbTiles tiles (row by row, bit i of the mask for tile i) are marked distinct
// where they look unlike the same tile of other cards, so that a candidate's look can
// be checked where it tells the card apart.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace sb::platform {

inline constexpr std::uint32_t kTrackerDataVersion = 1;
inline constexpr std::size_t kDescriptorBytes = 32;     // ORB's binary descriptor
inline constexpr std::uint32_t kMaxCards = 10000;       // card numbers 0..kMaxCards-1
inline constexpr std::uint32_t kMaxKeypoints = 20000;   // per card
inline constexpr std::uint32_t kMaxPictureSide = 16384; // pixels
inline constexpr int kThumbSide = 64;                   // thumbnail pixels, both ways
inline constexpr int kThumbTiles = 8;                   // tiles, both ways (64 in all)

struct CardKeypoint {
    float x = 0, y = 0;  // card picture pixels
    float size = 0;      // diameter of the feature's patch, card picture pixels
    float angle = 0;     // degrees
    std::uint8_t octave = 0;
};

// The features of one card picture.
struct CardFeatures {
    int number = 0;                        // the card number (card_NNN.png)
    int width = 0, height = 0;             // the picture's size in pixels
    std::vector<CardKeypoint> keypoints;
    std::vector<std::uint8_t> descriptors; // keypoints.size() * kDescriptorBytes
    std::vector<std::uint8_t> thumbnail;   // kThumbSide * kThumbSide grey, rows top down
    std::uint64_t distinctTiles = 0;       // bit per thumbnail tile that tells this card apart
};

struct TrackerData {
    std::vector<CardFeatures> cards;  // in card number order, numbers unique
};

// The file's bytes; `name` is how errors name the source (a path).
Result<TrackerData> parseTrackerData(std::span<const std::uint8_t> bytes, const std::string& name);
Result<TrackerData> readTrackerData(const std::filesystem::path& file);

std::vector<std::uint8_t> serialiseTrackerData(const TrackerData& data);
Result<void> writeTrackerData(const TrackerData& data, const std::filesystem::path& file);

}  // namespace sb::platform
