/*
 * Keeps a list of playing voices and either mixes them into a float buffer or only moves them on
 * in time. A voice's position is a fractional count of clip frames, not seconds, and both render()
 * and advance() step it through move(). A voice that runs out is marked with frame -1 and erased
 * after the loop, so being in the list means playing. m_lock guards the list, the id counter and
 * the master volume.
 */
#include "engine/audio/SoftwareMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/SilentMixer.h"
#include "engine/core/World.h"

namespace sb {

VoiceId SoftwareMixer::play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds) {
    if (!clip || clip->frames() == 0) return 0;
    std::lock_guard g(m_lock);
    // Seconds become clip frames: 0.5 s into a 44100 Hz clip is frame 22050. A negative start
    // counts as 0.
    Voice v{m_nextId++, clip, params, std::max(0.0, startSeconds) * clip->sampleRate()};
    if (v.frame >= double(clip->frames())) {
        if (!params.loop) return v.id;  // started past its end: already over
        // A loop of 1000 frames started at frame 2500 begins at 500.
        v.frame = std::fmod(v.frame, double(clip->frames()));
    }
    m_voices.push_back(std::move(v));
    return m_voices.back().id;
}

void SoftwareMixer::stop(VoiceId voice) {
    std::lock_guard g(m_lock);
    std::erase_if(m_voices, [&](const Voice& v) { return v.id == voice; });
}

void SoftwareMixer::setParams(VoiceId voice, const VoiceParams& params) {
    std::lock_guard g(m_lock);
    for (auto& v : m_voices)
        if (v.id == voice) v.params = params;
}

// The caller must hold m_lock and use the pointer only while holding it, since play() and the
// erasing calls can move the voices. Locking here would deadlock, as std::mutex is not recursive.
const SoftwareMixer::Voice* SoftwareMixer::find(VoiceId id) const {
    for (const auto& v : m_voices)
        if (v.id == id) return &v;
    return nullptr;
}

bool SoftwareMixer::isPlaying(VoiceId voice) const {
    std::lock_guard g(m_lock);
    return voice != 0 && find(voice) != nullptr;
}

double SoftwareMixer::position(VoiceId voice) const {
    std::lock_guard g(m_lock);
    const Voice* v = find(voice);
    return v ? v->frame / v->clip->sampleRate() : 0.0;
}

size_t SoftwareMixer::playingCount() const {
    std::lock_guard g(m_lock);
    return m_voices.size();
}

void SoftwareMixer::setMasterVolume(float volume) {
    std::lock_guard g(m_lock);
    m_master = std::max(0.0f, volume);
}

float SoftwareMixer::masterVolume() const {
    std::lock_guard g(m_lock);
    return m_master;
}

// fmod also covers steps longer than the clip: at frame 90 of 100, a step of 250 gives 340 and
// then 40. Without looping the position stays past the end, so the caller must remove the voice
// before it is read again. The total is above 0 because play() refuses empty clips.
bool SoftwareMixer::move(Voice& v, double clipFrames) {
    const double total = double(v.clip->frames());
    v.frame += clipFrames;
    if (v.frame < total) return true;
    if (!v.params.loop) return false;
    v.frame = std::fmod(v.frame, total);
    return true;
}

void SoftwareMixer::advance(double seconds, std::span<const VoiceId> hold) {
    std::lock_guard g(m_lock);
    for (auto& v : m_voices) {
        if (std::find(hold.begin(), hold.end(), v.id) != hold.end()) continue;
        // A negative pitch counts as 0 and holds the voice where it is, so voices do not run
        // backwards into the -1 mark.
        if (!move(v, seconds * v.clip->sampleRate() * std::max(0.0f, v.params.pitch))) v.frame = -1;
    }
    std::erase_if(m_voices, [](const Voice& v) { return v.frame < 0; });
}

void SoftwareMixer::render(float* out, size_t frames, int channels, int sampleRate) {
    std::fill(out, out + frames * channels, 0.0f);
    std::lock_guard g(m_lock);
    for (auto& v : m_voices) {
        const AudioClip& c = *v.clip;
        // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz output steps by 0.5 at pitch
        // 1 and by 1 at pitch 2.
        const double step = double(c.sampleRate()) / sampleRate * std::max(0.0f, v.params.pitch);
        const float gain = v.params.volume * m_master;
        const size_t total = c.frames();
        const int cc = c.channels();
        bool alive = true;
        for (size_t f = 0; f < frames && alive; ++f) {
            // Linear interpolation between neighbouring clip frames.
            const size_t i0 = static_cast<size_t>(v.frame);
            size_t i1 = i0 + 1;
            // The last frame has no successor: a loop blends it into frame 0, other voices hold
            // it, and neither reads past the samples.
            if (i1 >= total) i1 = v.params.loop ? 0 : i0;
            const float t = static_cast<float>(v.frame - double(i0));
            for (int ch = 0; ch < channels; ++ch) {
                const int src = cc == 1 ? 0 : std::min(ch, cc - 1);
                // A stereo clip on a six-channel output fills the first two channels and adds
                // nothing to the rest. On a mono output only its first channel is heard.
                if (cc > 1 && ch >= cc) continue;
                const float a = c.samples()[i0 * cc + src], b = c.samples()[i1 * cc + src];
                out[f * channels + ch] += (a + (b - a) * t) * gain;
            }
            alive = move(v, step);
        }
        if (!alive) v.frame = -1;
    }
    std::erase_if(m_voices, [](const Voice& v) { return v.frame < 0; });
}

Mixer& audioMixer(World& world) {
    return world.ensureSubsystem<Mixer, SilentMixer>(world.time());
}

}  // namespace sb
