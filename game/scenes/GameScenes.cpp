#include "game/scenes/GameScenes.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTextInput.h"
#include "game/app/LoadingBar.h"
#include "game/app/StartUp.h"
#include "game/app/_Assetbundle.h"
#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"

namespace game {

namespace {

constexpr glm::vec4 kPanelColour{0.10f, 0.12f, 0.20f, 0.92f};
constexpr glm::vec4 kAccent{1.0f, 0.78f, 0.25f, 1.0f};

sb::GameObject* box(sb::World& w, sb::GameObject* parent, std::string name, glm::vec2 at, glm::vec2 size,
                    glm::vec4 colour) {
    sb::GameObject* o = w.createObject(std::move(name), parent);
    o->transform().setLocalPosition({at, 0});
    auto* s = o->addComponent<sb::UiSprite>();
    s->width = size.x;
    s->height = size.y;
    s->color = colour;
    return o;
}

sb::UiLabel* label(sb::World& w, sb::GameObject* parent, std::string name, glm::vec2 at, float width,
                   std::string text, int fontSize) {
    sb::GameObject* o = w.createObject(std::move(name), parent);
    o->transform().setLocalPosition({at, 0});
    auto* l = o->addComponent<sb::UiLabel>();
    l->width = width;
    l->height = fontSize * 1.5f;
    l->fontSize = fontSize;
    l->text = std::move(text);
    return l;
}

sb::UiButton* button(sb::World& w, sb::GameObject* parent, std::string name, glm::vec2 at, glm::vec2 size,
                     std::string text) {
    sb::GameObject* o = box(w, parent, std::move(name), at, size, kAccent);
    auto* b = o->addComponent<sb::UiButton>();
    label(w, o, "Label", {0, 0}, size.x, std::move(text), 28)->color = {0.1f, 0.1f, 0.1f, 1};
    return b;
}

sb::GameObject* panel(sb::World& w, sb::GameObject* parent, std::string name, glm::vec2 size, int depth) {
    sb::GameObject* o = box(w, parent, std::move(name), {0, 0}, size, kPanelColour);
    o->addComponent<sb::UiPanel>()->depth = depth;
    return o;
}

}  // namespace

void registerScenes(sb::World& world, const GameContext& context) {
    world.registerScene(0, "Boot", [context](sb::World& w) { buildBootScene(w, context); });
    world.registerScene(1, "MainMenu", [](sb::World& w) { buildMainMenuScene(w); });
}

void buildBootScene(sb::World& w, const GameContext& context) {
    // The screen: a 1280 x 720 layout scaled to fit; panels sit at the centre, the
    // exit control in the top right corner, the background fills any window.
    sb::GameObject* canvasObject = w.createObject("Canvas");
    canvasObject->addComponent<sb::UiCanvas>();
    box(w, canvasObject, "Background", {0, 0}, {4000, 4000}, {0.35f, 0.62f, 0.86f, 1})
        ->getComponent<sb::UiSprite>()
        ->raycastTarget = false;
    label(w, canvasObject, "Title", {0, 250}, 900, "SUNBUN", 72);

    // 0: name entry.
    sb::GameObject* nameEntry = panel(w, canvasObject, "NameEntryPanel", {640, 360}, 1);
    label(w, nameEntry, "Prompt", {0, 120}, 600, "CHOOSE YOUR NAME", 34);
    sb::GameObject* field = box(w, nameEntry, "NameInput", {0, 30}, {480, 64}, {1, 1, 1, 1});
    auto* input = field->addComponent<sb::UiTextInput>();
    input->placeholder = "3 to 20 letters or digits";
    input->characterLimit = 20;
    auto* inputLabel = label(w, field, "Text", {0, 0}, 460, "", 30);
    inputLabel->color = {0.1f, 0.1f, 0.1f, 1};
    input->label = inputLabel;
    sb::UiLabel* notice = label(w, nameEntry, "AlreadyUsed", {0, -30}, 600, "THIS NAME IS ALREADY USED", 26);
    notice->color = {1, 0.45f, 0.4f, 1};
    sb::UiButton* confirm = button(w, nameEntry, "ConfirmButton", {0, -110}, {240, 70}, "OK");

    // 1: loading, with the bar and its status label.
    sb::GameObject* loading = panel(w, canvasObject, "LoadingPanel", {760, 200}, 1);
    sb::UiLabel* status = label(w, loading, "Status", {0, 40}, 700, "LOADING DATA...", 30);
    sb::GameObject* barObject = box(w, loading, "LoadingBar", {0, -30}, {640, 36}, {0.2f, 0.2f, 0.25f, 1});
    auto* bar = barObject->addComponent<sb::UiProgressBar>();
    sb::GameObject* fill = box(w, barObject, "Fill", {0, 0}, {640, 36}, kAccent);
    bar->foreground = fill->getComponent<sb::UiSprite>();
    bar->foreground->fillAmount = 0;
    barObject->addComponent<LoadingBar>()->labelInfo = status;

    // 2: the error pop-up; its first label takes the message.
    // Wide enough for the longest message on one line (labels do not wrap).
    sb::GameObject* error = panel(w, canvasObject, "ErrorPopup", {1200, 260}, 2);
    label(w, error, "Message", {0, 40}, 1160, "ERROR", 26);
    button(w, error, "QuitButton", {0, -70}, {240, 70}, "QUIT");

    // The exit control, pinned to the top right corner of any window.
    sb::UiButton* exit = button(w, canvasObject, "ExitButton", {0, 0}, {120, 56}, "EXIT");
    auto* exitWidget = exit->gameObject().getComponent<sb::UiSprite>();
    exitWidget->anchor = sb::UiAnchor::TopRight;
    exitWidget->anchorOffset = {-80, -48};

    // The hub: it moves itself to the kept objects when it wakes and survives this
    // scene and every later one.
    auto* hub = w.createObject("_Assetbundle")->addComponent<_Assetbundle>();
    hub->apiSettings = context.api;
    hub->timeServiceUrl = context.timeServiceUrl;
    hub->dataFolder = context.dataFolder;
    hub->SelectedLanguage = static_cast<LanguageList>(context.language);
    hub->saveDefault = context.saveDefault.empty() ? toJson(PlayerData()) : context.saveDefault;

    auto* startUp = canvasObject->addComponent<StartUp>();
    startUp->panels = {nameEntry, loading, error};
    startUp->alreadyUsed = &notice->gameObject();
    confirm->onClick.add(*canvasObject, "CheckUsernameButton", input);
    exit->onClick.add(*canvasObject, "ExitGame");
    error->find("QuitButton")->getComponent<sb::UiButton>()->onClick.add(*canvasObject, "ExitGame");
}

void buildMainMenuScene(sb::World& w) {
    w.createObject("MainMenu");
    sb::Log::info("scene MainMenu");
}

}  // namespace game
