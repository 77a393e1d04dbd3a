#pragma once
// Background music by number (0 menu, 1..3 the areas) and the UI button sound, for
// the whole game. Lives on an object of the first scene and survives scene loads;
// the first one created is Instance, a later one removes itself at wake-up (two
// managers would play two tunes at once).
// Fades are value tweens on the manager's object, so cancelling all tweens also
// stops a fade where it is. A new fade, or the slider, first cancels the fade under
// way: two fades on one volume would fight (a fade-out during the fade-in would end
// loud again, and a slider move during it would be undone).
//
// The sounds are content under the data folder: "Sounds/Music/Menu" and the three
// area tunes, "Sounds/Button" (resource paths of AudioResources, WAV files).

#include <array>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class SoundManager : public sb::Component {
    SB_COMPONENT(SoundManager)
public:
    static void describe(sb::TypeBuilder<SoundManager>& t) {
        t.field("bgmSource", &SoundManager::bgmSource)
            .field("sfxSource", &SoundManager::sfxSource)
            .field("buttonsfx", &SoundManager::buttonsfx)
            .field("clipsBgm", &SoundManager::clipsBgm);
        t.operation("StartBGM", &SoundManager::StartBGM)
            .operation("FadeoutBGM", &SoundManager::FadeoutBGM)
            .operation("SetUpdateSFX", &SoundManager::SetUpdateSFX)
            .operation("SetUpdateBGM", &SoundManager::SetUpdateBGM)
            .operation("playSoundButton", &SoundManager::playSoundButton);
    }

    static constexpr float kMusicCap = 0.6f;  // music never plays louder than this
    // The tunes by music number, and the button sound, as AudioResources paths.
    static constexpr std::array<const char*, 4> kMusicPaths = {"Sounds/Music/Menu", "Sounds/Music/Prehistoric",
                                                               "Sounds/Music/Future", "Sounds/Music/Now"};
    static constexpr const char* kButtonPath = "Sounds/Button";

    inline static sb::Ref<SoundManager> Instance;

    float sfxVolume = 1;  // 0..1, from "SFXVolume" at wake-up
    float bgmVolume = 1;  // 0..1, from "BGMVolume" at wake-up; lowered to the cap by StartBGM
    sb::Ref<sb::AudioSource> bgmSource;  // set in the scene
    sb::Ref<sb::AudioSource> sfxSource;  // set in the scene
    std::shared_ptr<const sb::AudioClip> buttonsfx;
    std::vector<std::shared_ptr<const sb::AudioClip>> clipsBgm;  // by music number
    const std::vector<std::shared_ptr<const sb::AudioClip>>& clipsBGMAlt() const { return clipsBgm; }

    // Plays music number id, looping, fading in from 0 over 1 s to bgmVolume
    // (which is first lowered to the cap). An unknown number is logged and ignored.
    void StartBGM(int id);
    // Fades the music to silence over 0.5 s; the clip goes on playing silently.
    void FadeoutBGM();
    void SetUpdateSFX(float value) { sfxVolume = value; }
    // bgmVolume = value; the music plays at once at min(value, cap).
    void SetUpdateBGM(float value);
    void playSoundButton();

    // Fills clipsBgm and buttonsfx from the world's AudioResources (its folder set by
    // the caller). A sound that cannot be read is logged, naming its file, and
    // stays silent; the others still play.
    void loadSounds();

    void awake() override;
    void start() override;

private:
    uint64_t m_fade = 0;  // the running fade's tween, replaced by the next one
};

}  // namespace game
