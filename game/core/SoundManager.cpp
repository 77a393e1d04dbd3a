/*
 * Drives one looping music source and one effects source. Waking claims the shared instance and
 * reads the stored volumes; start then plays music 0, so the clips must be in place by then.
 * Starting, fading out and the slider each cancel the tween in m_fade, leaving one writer of the
 * music volume.
 */
#include "game/core/SoundManager.h"

#include <algorithm>

#include "engine/audio/AudioResources.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/data/SettingsKeys.h"

namespace game {

void SoundManager::awake() {
    if (Instance && Instance.get() != this) {
        world().destroy(this);  // a second manager does not take over, and stays quiet
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(&gameObject());
    if (world().hasSettings()) {
        sfxVolume = world().settings().getFloat(SettingsKeys::SFXVolume, SettingsKeys::kDefaultVolume);
        bgmVolume = world().settings().getFloat(SettingsKeys::BGMVolume, SettingsKeys::kDefaultVolume);
    }
}

void SoundManager::start() {
    if (Instance.get() == this) StartBGM(0);
}

void SoundManager::StartBGM(int id) {
    if (!bgmSource) {
        sb::Log::error("SoundManager: no music source is set on \"" + gameObject().path() + "\"");
        return;
    }
    if (id < 0 || id >= static_cast<int>(clipsBgm.size())) {
        sb::Log::error("SoundManager: there is no music number " + std::to_string(id) + " (" +
                       std::to_string(clipsBgm.size()) + " clips are set)");
        return;
    }
    sb::AudioSource& source = *bgmSource;
    source.setPlayOnAwake(false);
    source.setClip(clipsBgm[static_cast<size_t>(id)]);
    source.setVolume(0);
    source.setLoop(true);
    source.play();
    world().tweens().cancel(m_fade);
    // At zero volume the clip is left playing silently, so raising the slider later makes it heard
    // without a restart.
    if (bgmVolume <= 0) return;
    // A stored 0.9 becomes 0.6 and the fade runs from 0 to 0.6; 0.4 stays 0.4.
    bgmVolume = std::min(bgmVolume, kMusicCap);
    // The callback tests its own Ref on each step, as the source can be destroyed during the fade.
    sb::Ref<sb::AudioSource> target = bgmSource;
    m_fade = world().tweens().value(&gameObject(), 0, bgmVolume, 1.0).onUpdate([target](float v) {
        if (target) target->setVolume(v);
    }).id();
}

void SoundManager::FadeoutBGM() {
    if (!bgmSource) return;
    world().tweens().cancel(m_fade);
    sb::Ref<sb::AudioSource> target = bgmSource;
    // Starts from the present volume, so a fade-in cut off at 0.3 sinks from 0.3 without a jump.
    m_fade = world().tweens().value(&gameObject(), bgmSource->volume(), 0, 0.5).onUpdate([target](float v) {
        if (target) target->setVolume(v);
    }).id();
}

void SoundManager::SetUpdateBGM(float value) {
    bgmVolume = value;
    world().tweens().cancel(m_fade);
    if (bgmSource) bgmSource->setVolume(std::min(value, kMusicCap));
}

void SoundManager::loadSounds() {
    sb::AudioResources& sounds = sb::audioResources(world());
    auto load = [&](const char* path) -> std::shared_ptr<const sb::AudioClip> {
        auto clip = sounds.loadClip(path);
        if (clip) return clip.value();
        sb::Log::error("SoundManager: " + clip.error().message + "; that sound stays silent");
        return nullptr;
    };
    clipsBgm.clear();
    // A clip that failed is pushed as null, keeping each index equal to its music number.
    for (const char* path : kMusicPaths) clipsBgm.push_back(load(path));
    buttonsfx = load(kButtonPath);
}

void SoundManager::playSoundButton() {
    if (!sfxSource || !buttonsfx) return;
    // SetUpdateSFX only stores the value; it reaches the source here.
    sfxSource->setVolume(sfxVolume);
    sfxSource->playOneShot(buttonsfx);
}

}  // namespace game
