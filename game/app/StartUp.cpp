/*
 * Turns the boot hub's bus messages into what the start-up scene shows, and hands the player's
 * input back to the hub. awake() hides the panels and notices, messages then pick the panel to
 * show, and CompletedInitialied leaves the scene once the content is loaded. A typed name passes
 * the local rule, then the server, and then goes out on the bus for the hub to register. The hub
 * is fetched at each use and may be missing.
 */
#include "game/app/StartUp.h"

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "game/app/_Assetbundle.h"
#include "game/core/BackKeyHandler.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"
#include "game/data/UserName.h"
#include "game/net/ApiData.h"

namespace game {

void StartUp::awake() {
    // The back key handler of the whole game: made on the first boot and kept across
    // scene loads (Instance creates it so). Asked for here, once the scene is built,
    // because an object kept while its scene is still being built would not wake.
    BackKeyHandler::Instance(world());
    if (world().hasSettings()) {
        sb::StoredSettings& settings = world().settings();
        // Only read here. CompletedInitialied deletes the key when it moves on, so a boot that
        // stops early keeps its target for the next start.
        preload_Scene = settings.getString(SettingsKeys::PreloadScene);
        if (settings.getInt(SettingsKeys::LastOpenScene) > 0) settings.deleteKey(SettingsKeys::LastOpenScene);
    }
    if (alreadyUsed) {
        // Kept before anything overwrites it: showNotice replaces the label's text with rule
        // advice, and a taken name later needs the configured text back.
        if (auto* label = alreadyUsed->getComponent<sb::UiLabel>()) m_takenText = label->text;
        alreadyUsed->setActive(false);
    }
    if (tryAgain) tryAgain->setActive(false);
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

void StartUp::showNotice(const std::string& text) {
    if (!alreadyUsed) return;
    if (auto* label = alreadyUsed->getComponent<sb::UiLabel>()) label->setText(text);
    alreadyUsed->setActive(true);
}

void StartUp::CheckUsernameButton(sb::UiTextInput* input) {
    if (!input || input->text.empty()) return;
    if (const UserNameFault fault = userNameFault(input->text); fault != UserNameFault::None) {
        sb::Log::info("NAME NOT ALLOWED: " + std::string(userNameReason(fault)));
        showNotice(std::string(userNameAdvice(fault)));
        return;
    }
    startRoutine(checkUsername(input->text));
}

// The name is taken by value, so the routine keeps its own copy while the input field may change
// during the server's answer.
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
        showNotice(m_takenText);
        co_return;
    }
    sb::Log::info("NAME IS AVAILABLE");
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::START_REGISTER_WITHNAME, name);
    // Fetched again because frames may have passed in the wait and the hub may be gone.
    if ((hub = _Assetbundle::Instance.get())) hub->testingsaveData();
}

void StartUp::ExitGame() { world().requestQuit(); }

void StartUp::TryAgain() {
    _Assetbundle* hub = _Assetbundle::Instance.get();
    // A press counts only while the hub offers a retry; otherwise the pop-up stays as it is.
    if (!hub || !hub->retryOffered()) return;
    if (panels.size() > 2 && panels[2]) panels[2]->setActive(false);
    if (tryAgain) tryAgain->setActive(false);
    hub->RetrySignIn();
}

void StartUp::OpenUiSceneStartUp(const void*, const bool& nameEntry) {
    hidePanels();
    size_t shown = nameEntry ? 0 : 1;
    if (shown < panels.size() && panels[shown]) panels[shown]->setActive(true);
}

void StartUp::PopupUpErrorNotif(const void*, const int& code) {
    if (panels.size() < 3 || !panels[2]) return;
    panels[2]->setActive(true);
    if (tryAgain) {
        const _Assetbundle* hub = _Assetbundle::Instance.get();
        // The hub sets its retry flag before it posts the code, so the answer here already fits
        // this error.
        tryAgain->setActive(hub && hub->retryOffered());
    }
    sb::UiLabel* label = panels[2]->getComponentInChildren<sb::UiLabel>(true);
    if (!label) return;
    // A code other than these two still opens the pop-up but leaves the label's text unchanged.
    if (code == 404) label->setText("NO GOOGLE PLAY GAME SERVICE AVAILABLE! PLEASE DOWNLOAD ON PLAYSTORE!");
    else if (code == 505) label->setText("ERROR PLEASE CHECK YOUR CONNECTION!");
}

void StartUp::CompletedInitialied(const void*, const int& code) {
    // The hub posts 1 after its last asset, and 2 when there is no content system or the asset
    // list could not be read.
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
    // Deleted as the return is made, so the next normal start finds no target and goes to scene 1.
    if (world().hasSettings()) world().settings().deleteKey(SettingsKeys::PreloadScene);
    (void)world().loadScene(preload_Scene);
}

}  // namespace game
