/*
 * Builds the world the menu tests run in and drives it frame by frame. SetUp only registers the
 * scene builders; objects appear when a scene is loaded. openMenu() loads the boot scene once,
 * which sets hub and sound, and then the menu scene, whose builder sets menu, panels and
 * dailyPanel anew on every load. click() sends a touch through the world's input and the UI's hit
 * test, and settle() runs frames until the fade has ended. The raw pointers refer to objects of
 * the world and end with it.
 */
#include "tests/game/menu/MenuFixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/StoredSettings.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiSystem.h"
#include "game/data/JsonFields.h"

namespace menutest {

namespace fs = std::filesystem;

void MenuFixture::SetUp() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterized tests have a slash in their name, which would be taken as a subfolder:
    // "ControlsAreBigAndLabelsFit/EN" becomes "ControlsAreBigAndLabelsFit_EN".
    std::replace(name.begin(), name.end(), '/', '_');
    // Process id and test name together keep tests that run at the same time from sharing one
    // settings file.
    root = fs::temp_directory_path() / ("sb-menu-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root);
    fs::create_directories(root);

    world = std::make_unique<sb::World>();
    world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
    sb::UiSystem::install(*world);

    world->registerScene(0, "Boot", [this](sb::World& w) {
        hub = w.createObject("Hub")->addComponent<game::_Assetbundle>();
        hub->setEnabled(false);  // its sign-in never starts: the test fills its records
        hub->playerData = game::PlayerData(0);
        hub->ListDatabase = languageTexts();
        sb::GameObject* soundObject = w.createObject("Sound");
        sound = soundObject->addComponent<game::SoundManager>();
        sound->bgmSource = soundObject->addComponent<sb::AudioSource>();
        sound->sfxSource = soundObject->addComponent<sb::AudioSource>();
    });
    world->registerScene(1, "MainMenu", [this](sb::World& w) {
        sb::GameObject* object = w.createObject("MainMenu");
        menu = object->addComponent<game::MainMenuManager>();
        sb::UiKit kit(w);
        // hub is null when a test loads this scene without the boot scene; the panels then take
        // the English texts from the file.
        panels = game::buildMainMenuPanels(kit, *menu, hub ? hub->ListDatabase : languageTexts(), cardsFolder);
        dailyPanel = w.createObject("DailyMission", panels.canvas.object());
        dailyPanel->setActive(false);
        menu->p_DailyMission = dailyPanel;
        auto* fade = w.createObject("Fade")->addComponent<sb::AnimationPlayer>();
        fade->setPlayAutomatically(false);
        // Clip names differ by case, so "Fadeout" and "FadeOut" are two clips. The fixed waits of
        // 1.5 s in the tests rely on these lengths.
        fade->addClip(sb::AnimationClip{"FadeIn", 1.2f});
        fade->addClip(sb::AnimationClip{"Fadeout", 1.0f});
        fade->addClip(sb::AnimationClip{"FadeOut", 1.0f});
        fade->gameObject().setActive(false);
        menu->animationFade = fade;
        // The hero's stage: an orthographic camera, off until the character panel shows.
        sb::GameObject* stage = w.createObject("Stage");
        menu->parentCharacterObject = w.createObject("Model", stage);
        auto* camera = w.createObject("CharacterCamera", stage)->addComponent<sb::Camera>();
        camera->setEnabled(false);
        menu->cameraCharacter = camera;
        menu->jarak = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f};
        menu->tinggiSpecial = {2.0f, 2.1f, 2.2f, 2.3f, 2.4f, 2.5f};
        menu->menuBackdrop = w.createObject("Backdrop", panels.menuOverlay.object());
    });
    world->registerScene(2, "MainGameScene", [](sb::World& w) { w.createObject("Run"); });
    world->registerScene(3, "Scan", [](sb::World& w) { w.createObject("Scan"); });
}

void MenuFixture::TearDown() {
    // The world goes first, because its settings object refers to a file in the folder removed
    // next.
    world.reset();
    fs::remove_all(root);
}

game::DatabaseDetailInformation MenuFixture::languageTexts(const char* file) {
    std::ifstream in(fs::path(SUNBUN_CONTENT_DIR) / "Localization" / file);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = game::fromJson<game::DatabaseDetailInformation>(text.str(), file);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After
    // a failed parse the caller gets empty texts.
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
    return parsed ? parsed.value() : game::DatabaseDetailInformation{};
}

void MenuFixture::openMenu() {
    if (!m_booted) {
        ASSERT_TRUE(world->loadSceneNow(0));
        frames(1);
        m_booted = true;
    }
    // Runs on every opening, not only the first, so it must give the same records when it is
    // applied twice.
    if (prepareHub) prepareHub(*hub);
    ASSERT_TRUE(world->loadSceneNow(1));
    settle();
}

void MenuFixture::frames(int n) {
    for (int i = 0; i < n; ++i) world->frame(kFrame);
}

void MenuFixture::settle(double maxSeconds) {
    // Runs a frame before it looks at the flag, so at least one frame passes even when no fade is
    // running. The default limit of 5 s is 250 frames.
    for (double t = 0; t < maxSeconds; t += kFrame) {
        frames(1);
        if (!menu || !menu->onchangeAnimation) return;
    }
    FAIL() << "the menu's fade did not end within " << maxSeconds << " s";
}

std::string MenuFixture::sceneName() const { return world->activeScene().name(); }

sb::GameObject* MenuFixture::find(const std::string& path) const {
    return panels.menuOverlay ? panels.menuOverlay.object()->find(path) : nullptr;
}

void MenuFixture::click(const std::string& path) {
    sb::GameObject* target = find(path);
    ASSERT_NE(target, nullptr) << path;
    ASSERT_TRUE(target->activeInHierarchy()) << path << " is not shown";
    auto& ui = *sb::UiSystem::find(*world);
    const glm::vec2 at = ui.screenPositionOf(*target);
    // The finger lands on what is drawn on top there: it must be this control.
    const auto hit = ui.hitTest(at);
    ASSERT_TRUE(hit && hit->object) << "nothing to touch at " << path;
    ASSERT_EQ(sb::pointerTargetFrom(hit->object, false), target)
        << path << " is covered by " << hit->object->path();
    // Press and release fall in separate frames, so the UI sees one after the other; every click
    // therefore costs 0.04 s.
    world->input().pointerDown(0, at);
    frames(1);
    world->input().pointerUp(0, at);
    frames(1);
}

}  // namespace menutest
