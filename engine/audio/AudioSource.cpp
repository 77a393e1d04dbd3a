#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioResources.h"
#include "engine/core/World.h"

namespace sb {

Mixer& AudioSource::mixer() const {
    return audioMixer(world());
}

// Looping is left off because one-shots share this; play() and refresh() set it for the clip
// voice. Volume 0.5 with scale 0.5 gives 0.25. Mute gives 0, and the voice still runs on.
VoiceParams AudioSource::params(float scale) const {
    return {m_mute ? 0.0f : m_volume * scale, m_pitch, false};
}

void AudioSource::refresh() {
    // Only sounds already started need the mixer (templates never start any).
    if (m_voice == 0 && m_oneShots.empty()) return;
    Mixer& m = mixer();
    if (m_voice) {
        VoiceParams p = params(1);
        p.loop = m_loop;
        m.setParams(m_voice, p);
    }
    for (const auto& s : m_oneShots) m.setParams(s.id, params(s.scale));
}

void AudioSource::setVolume(float v) {
    m_volume = std::clamp(v, 0.0f, 1.0f);
    refresh();
}

void AudioSource::setPitch(float p) {
    m_pitch = p;
    refresh();
}

void AudioSource::setLoop(bool l) {
    m_loop = l;
    refresh();
}

void AudioSource::setMute(bool m) {
    m_mute = m;
    refresh();
}

void AudioSource::play() {
    Mixer& m = mixer();
    if (m_voice) m.stop(m_voice);
    m_voice = 0;
    // Without a clip the old voice has still been stopped, and m_voice stays 0.
    if (!m_clip) return;
    VoiceParams p = params(1);
    p.loop = m_loop;
    m_voice = m.play(m_clip, p);
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (clip && clip->isUnresolved()) clip = audioResources(world()).resolve(clip);
    Mixer& m = mixer();
    // Ids of one-shots that ended stay in the list until the next call here or stop(), so this
    // keeps it from growing with each sound.
    std::erase_if(m_oneShots, [&](const OneShot& s) { return !m.isPlaying(s.id); });
    if (const VoiceId id = m.play(std::move(clip), params(volumeScale))) m_oneShots.push_back({id, volumeScale});
}

void AudioSource::stop() {
    // Returning early avoids mixer(), which would add a mixer to a world that has none.
    if (m_voice == 0 && m_oneShots.empty()) return;
    Mixer& m = mixer();
    if (m_voice) m.stop(m_voice);
    for (const auto& s : m_oneShots) m.stop(s.id);
    m_voice = 0;
    m_oneShots.clear();
}

bool AudioSource::isPlaying() const {
    if (m_voice == 0 && m_oneShots.empty()) return false;
    const Mixer& m = mixer();
    if (m_voice && m.isPlaying(m_voice)) return true;
    return std::any_of(m_oneShots.begin(), m_oneShots.end(), [&](const OneShot& s) { return m.isPlaying(s.id); });
}

double AudioSource::time() const {
    return m_voice ? mixer().position(m_voice) : 0.0;
}

void AudioSource::awake() {
    if (m_clip && m_clip->isUnresolved()) m_clip = audioResources(world()).resolve(m_clip);
}

void AudioSource::onEnable() {
    if (m_playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::onDestroy() {
    stop();
}

}  // namespace sb
