// Music volume rules of the sound manager, the fades and the single-manager rule.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/core/SoundManager.h"
#include "game/data/SettingsKeys.h"

namespace {

using game::SoundManager;

// Runs a SoundManager in a World stepped by hand and checks what reaches its music and effects
// sources. All tests but the data-folder one get their manager from makeManager, move time on with
// frames, then read the source's volume, clip and playing state. The settings live in a directory
// of the test's own, and a test that needs a stored volume writes it before the manager is made,
// since the start reads it.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's files.
        dir = std::filesystem::temp_directory_path() / ("sb-sound-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before its TearDown may have left under the same name.
        std::filesystem::remove_all(dir);
        world.setSettings(std::make_unique<sb::StoredSettings>(dir / "settings.json"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The manager comes back awake but without a frame run, so a test needs at least frames(1)
    // before the first tune plays.
    SoundManager* makeManager(const std::string& name = "Sound") {
        sb::GameObject* o = world.createObject(name);
        // Set the scene's references before the manager wakes, as a scene builder does.
        o->setActive(false);
        auto* music = world.createObject("Music", o)->addComponent<sb::AudioSource>();
        auto* sfx = world.createObject("Sfx", o)->addComponent<sb::AudioSource>();
        auto* m = o->addComponent<SoundManager>();
        m->bgmSource = music;
        m->sfxSource = sfx;
        // Four differently named tunes let a test tell which index is playing and leave 9 clearly
        // out of range.
        for (int i = 0; i < 4; ++i) m->clipsBgm.push_back(sb::AudioClip::tone("tune" + std::to_string(i), 220, 2));
        m->buttonsfx = sb::AudioClip::tone("pop", 880, 0.1);
        o->setActive(true);
        return m;
    }
    // A frame is 0.05 s, so 20 frames make one second.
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
    // 1.0 is cut to the 0.6 cap, 0.4 lies below it and passes unchanged, and 0 stays silent
    // although the tune still plays.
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
        // The old manager must be gone before the next pass, or the new one would be the second
        // and remove itself.
        world.destroy(&m->gameObject());
        frames(1);
    }
}

TEST_F(SoundManagerTest, SliderAboveTheCapPlaysAtTheCapUntilTheNextStart) {
    SoundManager* m = makeManager();
    frames(30);
    // The field keeps the slider's 0.8 while the source gets only 0.6; StartBGM below then brings
    // the field down to the cap too.
    m->SetUpdateBGM(0.8f);
    EXPECT_FLOAT_EQ(musicVolume(m), 0.6f);
    EXPECT_FLOAT_EQ(m->bgmVolume, 0.8f);
    // No frame runs between this call and the checks, so the volume read is the one the fade
    // starts from.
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
    // Cancelling drops the fade where it stands, without jumping to its end value.
    world.tweens().cancelAll();
    const float held = musicVolume(m);
    // Loose bounds: the test asks only for a value strictly inside the fade, not for a certain
    // curve.
    EXPECT_GT(held, 0.1f);
    EXPECT_LT(held, 0.6f);
    // One more second, twice what the fade had left, so a fade still alive would have moved the
    // volume.
    frames(20);
    EXPECT_FLOAT_EQ(musicVolume(m), held);
}

// What the menu does during the 1 s fade-in (a run started at once, the slider
// moved): the fade under way must not pull the volume back up afterwards.
TEST_F(SoundManagerTest, ANewFadeOrTheSliderEndsTheFadeUnderWay) {
    struct Case {
        const char* name;
        void (*act)(SoundManager&);
        float after;  // the music volume once both would have ended
    };
    const Case cases[] = {
        {"fade-out during the fade-in", [](SoundManager& m) { m.FadeoutBGM(); }, 0.0f},
        {"slider during the fade-in", [](SoundManager& m) { m.SetUpdateBGM(0.2f); }, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundManager* m = makeManager();
        frames(5);  // a quarter of the way into the fade-in
        c.act(*m);
        // 1.5 s outlasts the 0.75 s left of the fade-in, so a surviving fade would have
        // overwritten the expected volume.
        frames(30);
        EXPECT_FLOAT_EQ(musicVolume(m), c.after);
        world.destroy(&m->gameObject());
        frames(1);
    }
}

// The sounds come from the data folder by their resource paths; one that is
// missing is logged with its file and stays silent while the others play.
TEST_F(SoundManagerTest, SoundsAreReadFromTheDataFolder) {
    // Only the menu tune and the button sound are copied, which leaves the other tunes missing on
    // purpose.
    std::filesystem::create_directories(dir / "Sounds/Music");
    std::filesystem::copy_file(SUNBUN_CONTENT_DIR "/Sounds/Music/Menu.wav", dir / "Sounds/Music/Menu.wav");
    std::filesystem::copy_file(SUNBUN_CONTENT_DIR "/Sounds/Button.wav", dir / "Sounds/Button.wav");
    sb::audioResources(world).setRoot(dir);
    sb::GameObject* o = world.createObject("Sound");
    o->setActive(false);
    auto* m = o->addComponent<SoundManager>();
    m->bgmSource = world.createObject("Music", o)->addComponent<sb::AudioSource>();
    sb::LogCapture log;
    m->loadSounds();
    // The list keeps a slot for each tune even when its file is missing, so the indices of the
    // others do not shift.
    ASSERT_EQ(m->clipsBgm.size(), 4u);
    ASSERT_TRUE(m->clipsBgm[0]);
    EXPECT_EQ(m->clipsBgm[0]->name(), "Sounds/Music/Menu");
    EXPECT_GT(m->clipsBgm[0]->length(), 1.0);
    ASSERT_TRUE(m->buttonsfx);
    EXPECT_FALSE(m->clipsBgm[1]);
    // Each log entry that names the file adds one, so a repeated report fails as well as an absent
    // one.
    size_t missing = 0;
    for (const auto& e : log.entries()) missing += e.text.find("Prehistoric.wav") != std::string::npos;
    EXPECT_EQ(missing, 1u) << "the missing file is named";
    o->setActive(true);
    frames(1);
    EXPECT_TRUE(m->bgmSource->isPlaying()) << "the menu music starts";
}

TEST_F(SoundManagerTest, ASecondManagerDoesNotTakeOver) {
    // The first manager runs two frames before the second exists, so it is settled as the
    // instance.
    SoundManager* first = makeManager("First");
    frames(2);
    makeManager("Second");
    frames(2);
    EXPECT_EQ(SoundManager::Instance.get(), first);
    EXPECT_EQ(world.findObjectsOfType<SoundManager>().size(), 1u) << "the second removed itself";
    EXPECT_TRUE(first->bgmSource->isPlaying());
    int playingSources = 0;
    // Sums over the sources found in the world, so a tune started by the second manager would
    // raise the total.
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
    // Opened after the button sound, so the single entry expected can only come from StartBGM(9).
    sb::LogCapture log;
    m->StartBGM(9);
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(m->bgmSource->clip(), m->clipsBgm[0]) << "the playing tune is kept";
}

}  // namespace
