#pragma once
// Sound data: interleaved float samples (-1..1) at a sample rate with 1 or more
// channels. Immutable shared data (std::shared_ptr<const AudioClip>) held by audio
// sources and the mixer's voices. Made by the WAV reader, the tone synthesiser, or
// from samples.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Result.h"

namespace sb {

enum class Waveform { Sine, Square, Triangle, Saw };

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    const std::string& name() const { return m_name; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    const std::vector<float>& samples() const { return m_samples; }  // interleaved
    size_t frames() const { return m_samples.size() / m_channels; }   // samples per channel
    double length() const { return double(frames()) / m_sampleRate;  }  // seconds

    // RIFF/WAVE: PCM 8, 16, 24 or 32 bits, or 32-bit float, any channel count.
    // Errors name the source and what is wrong with it.
    // `name` defaults to the file name without extension.
    static Result<std::shared_ptr<const AudioClip>> parseWav(std::span<const uint8_t> bytes, const std::string& source,
                                                             std::string name = {});
    static Result<std::shared_ptr<const AudioClip>> loadWav(const std::filesystem::path& file, std::string name = {});
    // A mono tone with 5 ms fades at both ends (no clicks).
    static std::shared_ptr<const AudioClip> tone(std::string name, float frequency, double seconds,
                                                 Waveform waveform = Waveform::Sine, float amplitude = 0.5f,
                                                 int sampleRate = 44100);

    // A stand-in known only by name (read from a prefab); the source swaps it for
    // the loaded clip when it awakes (see AudioResources).
    static std::shared_ptr<const AudioClip> unresolved(std::string path);
    bool isUnresolved() const { return m_unresolved; }

private:
    std::string m_name;
    int m_sampleRate;
    int m_channels;
    std::vector<float> m_samples;
    bool m_unresolved = false;
};

// Clip fields: the clip's name (its resource path for loaded clips), or null.
template <>
struct FieldTraits<std::shared_ptr<const AudioClip>> {
    static Json toJson(const std::shared_ptr<const AudioClip>& v, const FieldWriter&);
    static Result<void> fromJson(const Json& j, std::shared_ptr<const AudioClip>& v, FieldReader&);
    static void copy(const std::shared_ptr<const AudioClip>& src, std::shared_ptr<const AudioClip>& dst, const CloneMap&) {
        dst = src;
    }
};

}  // namespace sb
