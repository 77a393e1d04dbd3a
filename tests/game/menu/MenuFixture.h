#pragma once
// The main menu in a headless World, as the menu scene builds it (the real panels
// of buildMainMenuPanels on the MainMenuManager's object, a fade with the three
// clips, a daily-mission panel stand-in), behind a boot scene that holds the hub
// and the sound manager. The run (2) and the card scanner (3) are empty scenes, so
// a test sees which one the menu loads. Frames last 0.02 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/app/_Assetbundle.h"
#include "game/core/SoundManager.h"
#include "game/data/DatabaseDetailInformation.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuPanels.h"

namespace menutest {

inline constexpr double kFrame = 0.02;

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the boot scene (hub, sound manager) once, then the menu scene, and runs
    // frames until its first fade has ended.
    void openMenu();
    void frames(int n);
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
    // Runs frames until no fade runs (at most `maxSeconds`).
    void settle(double maxSeconds = 5);
    // The name of the scene shown.
    std::string sceneName() const;
    // Clicks the button at `path` under "MenuCanvas/MenuOverlay", as a finger's tap would.
    void click(const std::string& path);
    sb::GameObject* find(const std::string& path) const;  // under "MenuCanvas/MenuOverlay"

    // The language texts the panels show (English unless a test reads another file).
    static game::DatabaseDetailInformation languageTexts(const char* file = "LANG_EN.txt");

    std::filesystem::path root;
    std::unique_ptr<sb::World> world;
    sb::LogCapture log;
    game::_Assetbundle* hub = nullptr;
    game::SoundManager* sound = nullptr;
    game::MainMenuManager* menu = nullptr;  // set when the menu scene is built
    game::MainMenuPanels panels;
    sb::GameObject* dailyPanel = nullptr;
    std::string cardsFolder;  // handed to the panels
    // Called on the hub before the menu scene loads (its records as the test wants them).
    std::function<void(game::_Assetbundle&)> prepareHub;

private:
    bool m_booted = false;
};

}  // namespace menutest
