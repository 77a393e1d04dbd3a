/*
 * Converts card features to and from a binary file: a magic, a header, one entry per card and an
 * end marker. Reading goes from readTrackerData() to parseTrackerData(), which pulls the fields
 * through Reader and refuses the whole file at the first broken rule. Writing goes from
 * writeTrackerData() to serialiseTrackerData(), which puts out the same fields in the same order.
 * The two sides share no description of the layout, so a change to one needs the same change in
 * the other.
 */
#include "platform/tracking/TrackerData.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sb::platform {

namespace {

// Neither marker ends in a zero byte, so they are compared by length with memcmp, not as strings.
constexpr char kMagic[8] = {'S', 'B', 'T', 'R', 'K', 'D', 'A', 'T'};
constexpr char kTrailer[4] = {'D', 'O', 'N', 'E'};
constexpr std::size_t kKeypointBytes = 5 * 4;  // four floats, octave and padding

// Reads the file's fields front to back; the first field that does not fit stops it.
class Reader {
public:
    // Holds only a view; the bytes must outlive the reader.
    Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // On failure neither the output nor the position changes. Comparing n with what is left,
    // rather than adding it to m_at, cannot overflow.
    bool take(void* out, std::size_t n) {
        if (n == 0) return true;  // an empty field may have no buffer to copy into
        if (m_bytes.size() - m_at < n) return false;
        std::memcpy(out, m_bytes.data() + m_at, n);
        m_at += n;
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!take(b, 4)) return false;
        // Lowest byte first on any machine: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        return true;
    }
    bool f32(float& v) {
        std::uint32_t bits;
        if (!u32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    std::size_t left() const { return m_bytes.size() - m_at; }

private:
    std::span<const std::uint8_t> m_bytes;
    // Never beyond the end of m_bytes, which keeps the subtractions in take() and left() from
    // wrapping round.
    std::size_t m_at = 0;
};

// The reverse of Reader::u32(): 513 goes out as 1, 2, 0, 0.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void putF32(std::vector<std::uint8_t>& out, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(out, bits);
}

}  // namespace

Result<TrackerData> parseTrackerData(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto bad = [&](const std::string& what) {
        return makeError("tracker data " + name + ": " + what +
                         "; write it again with `sunbun-cards index IMAGEDIR " + name + "`");
    };
    Reader in(bytes);
    char magic[8];
    if (!in.take(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) return bad("not a tracker data file");
    std::uint32_t version = 0, descriptorBytes = 0, cards = 0;
    if (!in.u32(version) || !in.u32(descriptorBytes) || !in.u32(cards)) return bad("the header is cut short");
    // Tested before the other header values, so a file of another version is reported as that and
    // not as a wrong descriptor size.
    if (version != kTrackerDataVersion)
        return bad("version " + std::to_string(version) + ", this program reads version " +
                   std::to_string(kTrackerDataVersion));
    if (descriptorBytes != kDescriptorBytes)
        return bad("descriptors of " + std::to_string(descriptorBytes) + " bytes, expected " +
                   std::to_string(kDescriptorBytes));
    // Bounds the reserve below, which would otherwise take its size straight from the file.
    if (cards > kMaxCards) return bad(std::to_string(cards) + " cards, at most " + std::to_string(kMaxCards));

    TrackerData data;
    data.cards.reserve(cards);
    for (std::uint32_t c = 0; c < cards; ++c) {
        const std::string which = "card entry " + std::to_string(c);
        std::uint32_t number = 0, width = 0, height = 0, count = 0;
        if (!in.u32(number) || !in.u32(width) || !in.u32(height) || !in.u32(count))
            return bad(which + " is cut short");
        if (number >= kMaxCards) return bad(which + " has card number " + std::to_string(number));
        // Strictly rising, so duplicates are refused too: after card 5, a 5 or a 4 fails and a 7
        // passes. Gaps are allowed.
        if (!data.cards.empty() && int(number) <= data.cards.back().number)
            return bad(which + ": card numbers must rise (card " + std::to_string(number) + " after " +
                       std::to_string(data.cards.back().number) + ")");
        if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
            return bad(which + " has a picture of " + std::to_string(width) + "x" + std::to_string(height));
        if (count > kMaxKeypoints) return bad(which + " has " + std::to_string(count) + " keypoints");
        // Checked before the resizes, so a short file with a large count allocates nothing for it.
        // Ten keypoints need 200 bytes plus ten descriptors; the thumbnail and tile bits are
        // checked when they are read.
        if (in.left() < std::size_t(count) * (kKeypointBytes + kDescriptorBytes))
            return bad(which + " is cut short");

        CardFeatures& card = data.cards.emplace_back();
        card.number = int(number);
        card.width = int(width);
        card.height = int(height);
        card.keypoints.resize(count);
        for (CardKeypoint& k : card.keypoints) {
            std::uint8_t tail[4];
            if (!in.f32(k.x) || !in.f32(k.y) || !in.f32(k.size) || !in.f32(k.angle) || !in.take(tail, 4))
                return bad(which + " is cut short");
            k.octave = tail[0];
            if (tail[1] != 0 || tail[2] != 0 || tail[3] != 0) return bad(which + " has a keypoint with stray bytes");
            // Positions within the picture (its outer edges at -0.5 and size - 0.5).
            if (!(k.x >= -0.5f && k.x <= float(width) - 0.5f && k.y >= -0.5f && k.y <= float(height) - 0.5f))
                return bad(which + " has a keypoint outside its picture");
            // Stated as a range that must hold and then negated, so a NaN, which fails every
            // comparison, is refused. The position check above works the same way: at width 100, x
            // may run from -0.5 to 99.5.
            if (!(k.size > 0 && k.size <= float(kMaxPictureSide)) || !(k.angle >= -360.0f && k.angle <= 720.0f))
                return bad(which + " has a keypoint of a size or angle out of range");
        }
        card.descriptors.resize(std::size_t(count) * kDescriptorBytes);
        if (!in.take(card.descriptors.data(), card.descriptors.size())) return bad(which + " is cut short");
        card.thumbnail.resize(std::size_t(kThumbSide) * kThumbSide);
        std::uint32_t low = 0, high = 0;
        if (!in.take(card.thumbnail.data(), card.thumbnail.size()) || !in.u32(low) || !in.u32(high))
            return bad(which + " is cut short");
        // Widened before the shift, as shifting a 32-bit value by 32 is undefined. The low half
        // comes first in the file.
        card.distinctTiles = std::uint64_t(high) << 32 | low;
    }
    char trailer[4];
    if (!in.take(trailer, 4) || std::memcmp(trailer, kTrailer, 4) != 0) return bad("the end marker is missing");
    if (in.left() != 0) return bad(std::to_string(in.left()) + " bytes after the end marker");
    return data;
}

Result<TrackerData> readTrackerData(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return makeError("tracker data " + file.string() +
                         " cannot be read; make it with `sunbun-cards index IMAGEDIR OUTFILE` or give its path");
    // A read that stops early just gives fewer bytes, which the parser then refuses. The extra
    // parentheses keep this line from declaring a function.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseTrackerData(bytes, file.string());
}

// Checks nothing itself: the cards must already be in rising number order, with kDescriptorBytes
// of descriptors per keypoint, for the parser to accept the result.
std::vector<std::uint8_t> serialiseTrackerData(const TrackerData& data) {
    std::vector<std::uint8_t> out(kMagic, kMagic + 8);
    putU32(out, kTrackerDataVersion);
    putU32(out, kDescriptorBytes);
    putU32(out, std::uint32_t(data.cards.size()));
    for (const CardFeatures& card : data.cards) {
        putU32(out, std::uint32_t(card.number));
        putU32(out, std::uint32_t(card.width));
        putU32(out, std::uint32_t(card.height));
        putU32(out, std::uint32_t(card.keypoints.size()));
        for (const CardKeypoint& k : card.keypoints) {
            putF32(out, k.x);
            putF32(out, k.y);
            putF32(out, k.size);
            putF32(out, k.angle);
            // The three zeros fill the keypoint up to kKeypointBytes; the parser refuses other
            // values there.
            out.insert(out.end(), {k.octave, 0, 0, 0});
        }
        out.insert(out.end(), card.descriptors.begin(), card.descriptors.end());
        // A card made without a thumbnail writes a blank one, so the file stays readable.
        std::vector<std::uint8_t> thumb = card.thumbnail;
        // Also cuts a longer thumbnail to size, since the file stores no length for it. Only the
        // copy changes.
        thumb.resize(std::size_t(kThumbSide) * kThumbSide, 0);
        out.insert(out.end(), thumb.begin(), thumb.end());
        putU32(out, std::uint32_t(card.distinctTiles));
        putU32(out, std::uint32_t(card.distinctTiles >> 32));
    }
    out.insert(out.end(), kTrailer, kTrailer + 4);
    return out;
}

Result<void> writeTrackerData(const TrackerData& data, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = serialiseTrackerData(data);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // One test covers opening, writing and closing, because a stream keeps its error state. It has
    // to follow close(), which flushes the last buffered bytes and can fail itself.
    if (!out) return makeError("tracker data " + file.string() + " cannot be written; check the folder exists and is writable");
    return {};
}

}  // namespace sb::platform
