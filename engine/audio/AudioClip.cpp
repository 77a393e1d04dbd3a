/*
 * Builds clips of interleaved float samples from WAV bytes or a generated waveform, or without
 * samples from a path. parseWav() walks the chunks to find format and data, checks them after the
 * walk, then converts the samples to floats; loadWav() reads the file and hands it the bytes. In
 * saved fields a clip is just its name, which is read back as an unresolved clip.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace sb {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : m_name(std::move(name)), m_sampleRate(std::max(1, sampleRate)), m_channels(std::max(1, channels)), m_samples(std::move(samples)) {
    // Drops an incomplete last frame: 7 samples in 2 channels become 6. It uses the clamped
    // m_channels, so the remainder never divides by zero.
    m_samples.resize(m_samples.size() - m_samples.size() % m_channels);
}

namespace {

// Assembling single bytes works for any alignment and host byte order. The top byte is cast
// because shifting a value of 128 or more by 24 would not fit a signed int.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

Result<std::shared_ptr<const AudioClip>> AudioClip::parseWav(std::span<const uint8_t> b, const std::string& source,
                                                          std::string name) {
    auto fail = [&](const std::string& what) { return Error{source + ": " + what + "; save it as PCM or float WAV"}; };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    int format = -1, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + pos;
        const uint32_t size = le32(chunk + 4);
        const size_t body = pos + 8;
        // The loop condition ensures body <= b.size(), so the subtraction cannot wrap, whereas
        // body + size could where size_t has 32 bits.
        if (size > b.size() - body) {
            // A truncated data chunk is common (streams cut short): keep what is there.
            if (std::memcmp(chunk, "data", 4) != 0) return fail("chunk runs past the end of the file");
        }
        const size_t avail = std::min<size_t>(size, b.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields below end 16 bytes into the body; offsets from chunk are 8 higher because
            // of the chunk header.
            if (avail < 16) return fail("the format chunk is too short");
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            if (format == 0xFFFE) {
                if (avail < 40) return fail("the extensible format chunk is too short");
                format = le16(chunk + 32);  // first two bytes of the sub-format GUID
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = avail;
        }
        // A 5-byte body moves the position by 6. After a truncated data chunk this reaches the end
        // and the loop stops.
        pos = body + avail + (avail & 1);  // chunks are padded to even sizes
    }
    // Checked after the walk, so the format chunk may also come after the data.
    if (format < 0) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    if (channels < 1 || channels > 16) return fail("unsupported channel count " + std::to_string(channels));
    if (rate < 1 || rate > 768000) return fail("unsupported sample rate " + std::to_string(rate));
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) return fail("unsupported encoding (format " + std::to_string(format) + ", " + std::to_string(bits) + " bits)");
    const size_t bytesPer = bits / 8;
    const size_t frame = bytesPer * channels;
    // Counts whole frames only: 10 bytes of 16-bit stereo hold two 4-byte frames, giving 4
    // samples. The checks above keep frame above 0.
    const size_t count = (dataSize / frame) * channels;
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * bytesPer;
        float v = 0;
        if (flt) {
            uint32_t u = le32(s);
            std::memcpy(&v, &u, 4);
            // NaN and infinity become silence.
            if (!std::isfinite(v)) v = 0;
        } else if (bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 0.992.
            v = (int(s[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<int16_t>(le16(s)) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes go to the top of the word so that their sign bit becomes bit 31;
            // shifting back by 8 then extends the sign. FF FF FF becomes FFFFFF00 and then -1.
            const uint32_t u = (uint32_t(s[0]) << 8) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 24);
            v = static_cast<float>(static_cast<int32_t>(u) >> 8) / 8388608.0f;
        } else {
            // Divides in double because a float cannot hold every 32-bit integer exactly.
            v = static_cast<float>(static_cast<int32_t>(le32(s)) / 2147483648.0);
        }
        out[i] = v;
    }
    // A source of "Sounds/Click.wav" gives the name "Click".
    if (name.empty()) name = std::filesystem::path(source).stem().string();
    return std::shared_ptr<const AudioClip>(std::make_shared<AudioClip>(std::move(name), int(rate), channels, std::move(out)));
}

Result<std::shared_ptr<const AudioClip>> AudioClip::loadWav(const std::filesystem::path& file, std::string name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot open the sound file; check the path"};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseWav(bytes, file.string(), std::move(name));
}

std::shared_ptr<const AudioClip> AudioClip::tone(std::string name, float frequency, double seconds, Waveform waveform,
                                                 float amplitude, int sampleRate) {
    const size_t n = static_cast<size_t>(std::max(0.0, seconds) * sampleRate);
    // Ramps of up to 5 ms at both ends avoid clicks: 220 samples at 44100 Hz. The limit of n / 2
    // keeps them from overlapping in short tones.
    const size_t fade = std::min<size_t>(n / 2, static_cast<size_t>(0.005 * sampleRate));
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        // Position within the cycle, 0 up to 1, computed from i each time so that rounding errors
        // do not add up.
        const double phase = std::fmod(double(i) * frequency / sampleRate, 1.0);
        double v = 0;
        switch (waveform) {
            case Waveform::Sine: v = std::sin(2 * 3.14159265358979 * phase); break;
            case Waveform::Square: v = phase < 0.5 ? 1 : -1; break;
            // Rises from -1 at phase 0 to 1 at 0.5, then falls back towards -1.
            case Waveform::Triangle: v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
            case Waveform::Saw: v = 2 * phase - 1; break;
        }
        double env = 1;
        if (fade > 0 && i < fade) env = double(i) / fade;
        // The last sample gets 0, just as the first does in the opening ramp.
        if (fade > 0 && i >= n - fade) env = std::min(env, double(n - 1 - i) / fade);
        s[i] = static_cast<float>(v * env * amplitude);
    }
    return std::make_shared<AudioClip>(std::move(name), sampleRate, 1, std::move(s));
}

// The path is kept as the name and there are no samples, so toJson() writes the same path back.
std::shared_ptr<const AudioClip> AudioClip::unresolved(std::string path) {
    auto c = std::make_shared<AudioClip>(std::move(path), 44100, 1, std::vector<float>{});
    c->m_unresolved = true;
    return c;
}

Json FieldTraits<std::shared_ptr<const AudioClip>>::toJson(const std::shared_ptr<const AudioClip>& v, const FieldWriter&) {
    return v ? Json(v->name()) : Json(nullptr);
}

Result<void> FieldTraits<std::shared_ptr<const AudioClip>>::fromJson(const Json& j, std::shared_ptr<const AudioClip>& v,
                                                                     FieldReader&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return Error{"expected a sound's resource path (\"Sounds/Click\") or null"};
    v = AudioClip::unresolved(j.get<std::string>());
    return {};
}

}  // namespace sb
