// Music volume rules of the sound manager, the fades and the single-manager rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/core/SoundManager.h"
#include "game/data/SettingsKeys.h"

namespace {

using game::SoundManager;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("sb-sound-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        world.setSettings(std::make_unique<sb::StoredSettings>(dir / "settings.json"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    SoundManager* makeManager(const std::string& name = "Sound") {
        sb::GameObject* o = world.createObject(name);
        // Set the scene's references before the manager wakes, as a scene builder does.
        o->setActive(false);
        auto* music = world.createObject("Music", o)->addComponent<sb::AudioSource>();
        auto* sfx = world.createObject("Sfx", o)->addComponent<sb::AudioSource>();
        auto* m = o->addComponent<SoundManager>();
        m->bgmSource = music;
        m->sfxSource = sfx;
        for (int i = 0; i < 4; ++i) m->clipsBgm.push_back(sb::AudioClip::tone("tune" + std::to_string(i), 220, 2));
        m->buttonsfx = sb::AudioClip::tone("pop", 880, 0.1);
        o->setActive(true);
        return m;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(0.05);
    }
    float musicVolume(SoundManager* m) { return m->bgmSource->volume(); }

    std::filesystem::path dir;
    sb::World world;
};

TEST_F(SoundManagerTest, StoredVolumesDecideTheFadeIn) {
    struct Case {
        float stored;
        float playing;  // after the fade-in
        float field;    // bgmVolume afterwards
    };
    for (Case c : {Case{1.0f, 0.6f, 0.6f}, Case{0.4f, 0.4f, 0.4f}, Case{0.0f, 0.0f, 0.0f}}) {
        world.settings().setFloat(game::SettingsKeys::BGMVolume, c.stored);
        SoundManager* m = makeManager();
        frames(1);  // start: StartBGM(0)
        EXPECT_TRUE(m->bgmSource->isPlaying());
        EXPECT_TRUE(m->bgmSource->loop());
        EXPECT_EQ(m->bgmSource->clip(), m->clipsBgm[0]);
        frames(25);  // past the 1 s fade
        EXPECT_FLOAT_EQ(musicVolume(m), c.playing) << "stored " << c.stored;
        EXPECT_FLOAT_EQ(m->bgmVolume, c.field) << "stored " << c.stored;
        world.destroy(&m->gameObject());
        frames(1);
    }
}

TEST_F(SoundManagerTest, SliderAboveTheCapPlaysAtTheCapUntilTheNextStart) {
    SoundManager* m = makeManager();
    frames(30);
    m->SetUpdateBGM(0.8f);
    EXPECT_FLOAT_EQ(musicVolume(m), 0.6f);
    EXPECT_FLOAT_EQ(m->bgmVolume, 0.8f);
    m->StartBGM(2);
    EXPECT_FLOAT_EQ(musicVolume(m), 0.0f) << "a new tune fades in from silence";
    EXPECT_FLOAT_EQ(m->bgmVolume, 0.6f);
    EXPECT_EQ(m->bgmSource->clip(), m->clipsBgm[2]);
}

TEST_F(SoundManagerTest, FadeOutSilencesButKeepsPlayingAndCancelAllFreezesAFade) {
    SoundManager* m = makeManager();
    frames(30);
    m->FadeoutBGM();
    frames(10);  // 0.5 s
    EXPECT_FLOAT_EQ(musicVolume(m), 0.0f);
    EXPECT_TRUE(m->bgmSource->isPlaying());

    m->StartBGM(1);
    frames(10);  // half way up
    world.tweens().cancelAll();
    const float held = musicVolume(m);
    EXPECT_GT(held, 0.1f);
    EXPECT_LT(held, 0.6f);
    frames(20);
    EXPECT_FLOAT_EQ(musicVolume(m), held);
}

TEST_F(SoundManagerTest, ASecondManagerDoesNotTakeOver) {
    SoundManager* first = makeManager("First");
    frames(2);
    makeManager("Second");
    frames(2);
    EXPECT_EQ(SoundManager::Instance.get(), first);
    EXPECT_EQ(world.findObjectsOfType<SoundManager>().size(), 1u) << "the second removed itself";
    EXPECT_TRUE(first->bgmSource->isPlaying());
    int playingSources = 0;
    for (auto* s : world.findObjectsOfType<sb::AudioSource>()) playingSources += s->isPlaying();
    EXPECT_EQ(playingSources, 1) << "only one tune plays";
}

TEST_F(SoundManagerTest, ButtonSoundAtTheEffectsVolumeAndBadNumbersRefused) {
    world.settings().setFloat(game::SettingsKeys::SFXVolume, 0.3f);
    SoundManager* m = makeManager();
    frames(1);
    m->playSoundButton();
    EXPECT_FLOAT_EQ(m->sfxSource->volume(), 0.3f);
    EXPECT_TRUE(m->sfxSource->isPlaying());
    sb::LogCapture log;
    m->StartBGM(9);
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(m->bgmSource->clip(), m->clipsBgm[0]) << "the playing tune is kept";
}

}  // namespace
