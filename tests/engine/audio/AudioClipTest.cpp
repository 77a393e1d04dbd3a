// The WAV reader against hand-built files, its errors, and the tone synthesiser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace {

// A RIFF/WAVE file with a "fmt " chunk (16 bytes, or 40 for the extensible form)
// and a data chunk.
std::vector<uint8_t> wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                         bool extensible = false, uint32_t declaredData = UINT32_MAX) {
    // The helpers below append to this buffer in file order. Numbers go in lowest byte first, as
    // RIFF requires: 0xFFFE becomes FE FF.
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](std::string_view t) {
        for (char c : t) b.push_back(static_cast<uint8_t>(c));
    };
    tag("RIFF");
    u32(0);  // readers must not depend on the RIFF size
    tag("WAVE");
    tag("LIST");  // an unrelated chunk with an odd size and its pad byte
    // The size counts the 3 content bytes and not the pad byte. A reader that skips only 3 would
    // land on the pad and miss the "fmt " chunk.
    u32(3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    tag("fmt ");
    u32(extensible ? 40 : 16);
    // 0xFFFE marks the extensible form, where the real format code comes later, in the sub-format.
    u16(extensible ? 0xFFFE : format);
    u16(channels);
    u32(rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
    u32(rate * channels * bits / 8);
    u16(channels * bits / 8);
    u16(bits);
    if (extensible) {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
        // GUID. With the 16 basic bytes and this 2-byte field, the chunk comes to the 40 declared
        // above.
        u16(22);
        u16(bits);
        u32(0);
        u16(format);  // sub-format GUID starts with the format code
        for (int i = 0; i < 14; ++i) b.push_back(0);
    }
    tag("data");
    // UINT32_MAX stands for the true size. Any other value goes into the header as it is, which
    // lets a test claim more data than it supplies.
    u32(declaredData == UINT32_MAX ? uint32_t(data.size()) : declaredData);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> floatBytes(std::initializer_list<float> v) {
    std::vector<uint8_t> out;
    for (float f : v) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// The expected samples are interleaved: for stereo, left and right of the first frame, then of the
// second.
struct DecodeCase {
    const char* what;
    std::vector<uint8_t> file;
    int channels;
    std::vector<float> expect;
};

TEST(WavReader, DecodesEachEncodingToFloats) {
    // Integer samples are scaled by half their range: bytes 00 40 are 0x4000 = 16384, and 16384 /
    // 32768 = 0.5. 8-bit samples are unsigned around 128, so 192 gives 64 / 128 = 0.5 and 0 gives
    // -1. In the truncated case 5 bytes hold one whole 4-byte frame, and the odd byte is dropped.
    const DecodeCase cases[] = {
        {"16-bit stereo", wav(1, 2, 22050, 16, {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}), 2, {0.5f, -0.5f, 32767 / 32768.0f, -1}},
        {"8-bit mono", wav(1, 1, 8000, 8, {128, 192, 0, 255}), 1, {0, 0.5f, -1, 127 / 128.0f}},
        {"24-bit mono", wav(1, 1, 48000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), 1, {0.5f, -0.5f}},
        {"32-bit int", wav(1, 1, 44100, 32, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}), 1, {0.5f, -0.5f}},
        {"float", wav(3, 1, 44100, 32, floatBytes({0.25f, -0.75f})), 1, {0.25f, -0.75f}},
        {"extensible 16-bit", wav(1, 1, 44100, 16, {0x00, 0x20}, true), 1, {0.25f}},
        // A data chunk that claims more than the file holds: the whole frames present are kept.
        {"truncated data", wav(1, 2, 44100, 16, {0x00, 0x40, 0x00, 0x40, 0x00}, false, 100), 2, {0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        auto clip = sb::AudioClip::parseWav(c.file, "sounds/click.wav");
        ASSERT_TRUE(clip) << c.what << ": " << clip.error().message;
        EXPECT_EQ(clip.value()->channels(), c.channels) << c.what;
        // Exact comparison works because dividing by a power of two leaves these values exact in a
        // float.
        EXPECT_EQ(clip.value()->samples(), c.expect) << c.what;
        // The name is the file name without its folder and extension.
        EXPECT_EQ(clip.value()->name(), "click");
    }
    // 22050 frames of 4 bytes at 22050 Hz make exactly one second.
    auto c = sb::AudioClip::parseWav(wav(1, 2, 22050, 16, std::vector<uint8_t>(22050 * 4, 0)), "x.wav");
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c.value()->length(), 1.0);
    EXPECT_EQ(c.value()->sampleRate(), 22050);
}

TEST(WavReader, RefusesWhatItCannotReadAndNamesTheFile) {
    auto noData = wav(1, 1, 44100, 16, {});
    // The data is empty, so the last 8 bytes are just the chunk's tag and size.
    noData.resize(noData.size() - 8);  // drop the data chunk header
    // Each text must occur in the error message, which ties every refusal to its own cause rather
    // than to just any failure.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"RIFF/WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"no data chunk", noData},
        {"unsupported encoding", wav(1, 1, 44100, 12, {0, 0})},
        {"unsupported encoding", wav(2, 1, 44100, 16, {0, 0})},
        {"channel count", wav(1, 0, 44100, 16, {0, 0})},
        {"sample rate", wav(1, 1, 0, 16, {0, 0})},
    };
    for (const auto& [mention, bytes] : cases) {
        auto r = sb::AudioClip::parseWav(bytes, "bad.wav");
        ASSERT_FALSE(r) << mention;
        EXPECT_NE(r.error().message.find("bad.wav"), std::string::npos);
        EXPECT_NE(r.error().message.find(mention), std::string::npos) << r.error().message;
    }
    // Every truncation of a valid file is read or refused, never over-read.
    const auto good = wav(1, 2, 44100, 16, std::vector<uint8_t>(64, 7), true);
    // Cuts fall inside every header and inside the samples. The header part is 80 bytes, so
    // shorter cuts lack a complete data chunk header and longer ones hold some or no whole frames.
    // Results differ, so none is checked: the loop is there to expose a bad read.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        (void)sb::AudioClip::parseWav(cut, "cut.wav");
    }
    EXPECT_FALSE(sb::AudioClip::loadWav("/nonexistent/x.wav"));
}

TEST(Tone, LengthPitchAndSoftEdges) {
    // 441 Hz at 44100 Hz is 100 samples per period, and half a second is 22050 frames.
    auto t = sb::AudioClip::tone("beep", 441, 0.5, sb::Waveform::Sine, 0.5f, 44100);
    EXPECT_EQ(t->frames(), 22050u);
    EXPECT_EQ(t->channels(), 1);
    const auto& s = t->samples();
    EXPECT_FLOAT_EQ(s.front(), 0);
    // A sound that starts or ends away from zero would click, so the last sample must have faded
    // out too.
    EXPECT_NEAR(s.back(), 0, 1e-6);
    float peak = 0;
    int rising = 0;  // upward zero crossings: one per period
    for (size_t i = 1; i < s.size(); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        rising += s[i - 1] < 0 && s[i] >= 0;
    }
    EXPECT_NEAR(peak, 0.5f, 1e-3);
    // Half a second holds 220.5 periods. The integer division gives 220, and the tolerance of 1
    // covers the partial period and the start, where no negative sample comes before the first
    // rise.
    EXPECT_NEAR(rising, 441 / 2, 1);
    // Ten samples per period: sample 20 opens a period in its high half, and sample 25 opens the
    // low half. Both lie far enough from the edges to have full volume.
    auto sq = sb::AudioClip::tone("sq", 100, 0.1, sb::Waveform::Square, 1, 1000);
    EXPECT_FLOAT_EQ(sq->samples()[20], 1);
    EXPECT_FLOAT_EQ(sq->samples()[25], -1);
}

}  // namespace
