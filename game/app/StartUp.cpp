#include "game/app/StartUp.h"

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"
#include "game/net/ApiData.h"

namespace game {

void StartUp::awake() {
    if (world().hasSettings()) {
        sb::StoredSettings& settings = world().settings();
        preload_Scene = settings.getString(SettingsKeys::PreloadScene);
        if (settings.getInt(SettingsKeys::LastOpenScene) > 0) settings.deleteKey(SettingsKeys::LastOpenScene);
    }
    if (alreadyUsed) alreadyUsed->setActive(false);
    hidePanels();
}

void StartUp::onEnable() {
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &StartUp::CompletedInitialied), ReMessageCenter::AA_INITIALIZEEND);
    bus.AddObserver(Handler::of(this, &StartUp::OpenUiSceneStartUp), ReMessageCenter::START_NEXT_CONDITION);
    bus.AddObserver(Handler::of(this, &StartUp::PopupUpErrorNotif), SHOW_POPUP_STARTUP);
}

void StartUp::onDisable() {
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &StartUp::CompletedInitialied), ReMessageCenter::AA_INITIALIZEEND);
    bus.RemoveObserver(Handler::of(this, &StartUp::OpenUiSceneStartUp), ReMessageCenter::START_NEXT_CONDITION);
    bus.RemoveObserver(Handler::of(this, &StartUp::PopupUpErrorNotif), SHOW_POPUP_STARTUP);
}

void StartUp::hidePanels() {
    for (auto& panel : panels)
        if (panel) panel->setActive(false);
}

void StartUp::CheckUsernameButton(sb::UiTextInput* input) {
    if (!input || input->text.empty()) return;
    startRoutine(checkUsername(input->text));
}

sb::Routine StartUp::checkUsername(std::string name) {
    _Assetbundle* hub = _Assetbundle::Instance.get();
    if (!hub) co_return;
    sb::Log::info("NAME = " + name);
    const ApiConnection api = hub->api();
    const sb::Async<bool> checked =
        sb::callbackResult<bool>(*this, [&](auto reply) { return ApiData::CheckUsername(api, name, reply); });
    const sb::Result<bool> free = co_await checked;
    if (!free) co_return;  // no answer: nothing visible happens
    if (!*free) {
        if (alreadyUsed) alreadyUsed->setActive(true);
        co_return;
    }
    sb::Log::info("NAME IS AVAILABLE");
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::START_REGISTER_WITHNAME, name);
    if ((hub = _Assetbundle::Instance.get())) hub->testingsaveData();
}

void StartUp::ExitGame() { world().requestQuit(); }

void StartUp::OpenUiSceneStartUp(const void*, const bool& nameEntry) {
    hidePanels();
    size_t shown = nameEntry ? 0 : 1;
    if (shown < panels.size() && panels[shown]) panels[shown]->setActive(true);
}

void StartUp::PopupUpErrorNotif(const void*, const int& code) {
    if (panels.size() < 3 || !panels[2]) return;
    panels[2]->setActive(true);
    sb::UiLabel* label = panels[2]->getComponentInChildren<sb::UiLabel>(true);
    if (!label) return;
    if (code == 404) label->setText("NO GOOGLE PLAY GAME SERVICE AVAILABLE! PLEASE DOWNLOAD ON PLAYSTORE!");
    else if (code == 505) label->setText("ERROR PLEASE CHECK YOUR CONNECTION!");
}

void StartUp::CompletedInitialied(const void*, const int& code) {
    if (code != 1) {
        ReNotificationExtensions::PostNotification(this, ReMessageCenter::AA_UPDATETEXTDEBUG,
                                                   std::string("ERROR WHEN LOAD PLEASE CHEK ASSETBUNDLE LIBRARY FILE"));
        return;
    }
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::AA_UPDATETEXTDEBUG,
                                               std::string("NO ERROR PROCEED TO MAIN SCENE FOR DEBUG"));
    if (preload_Scene.empty()) {
        (void)world().loadScene(1);
        return;
    }
    if (world().hasSettings()) world().settings().deleteKey(SettingsKeys::PreloadScene);
    (void)world().loadScene(preload_Scene);
}

}  // namespace game
