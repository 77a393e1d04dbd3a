// The boot scene (build index 0): a sunny start-up screen with the title, the three
// panels the start-up controller opens (name entry, loading, error pop-up, all hidden
// at first), an exit control, and the hub, which outlives the scene. Built on every
// start and whenever a scene finds no hub and falls back here.
//
// Paths the tests and scripts use: "Canvas" (StartUp), "Canvas/NameEntryPanel" with
// "NameInput", "ConfirmButton" and "AlreadyUsed", "Canvas/LoadingPanel/LoadingBar",
// "Canvas/ErrorPopup" (its first label takes the message; "TryAgainButton"), and the
// kept "SoundManager" with its "Music" and "Sfx" sources.
#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTextInput.h"
#include "game/app/LoadingBar.h"
#include "game/app/StartUp.h"
#include "game/app/_Assetbundle.h"
#include "game/core/SoundManager.h"
#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/Palette.h"

namespace game {

namespace {

using sb::UiAnchor;
using sb::UiNode;
using sb::UiText;
using sb::UiTone;
using palette::kSun;
using palette::kCloud;
using palette::kHill;
using palette::kFarHill;

constexpr glm::vec4 kErrorShade{0.05f, 0.08f, 0.22f, 0.3f};
constexpr glm::vec4 kTitle{1.0f, 0.86f, 0.20f, 1};
constexpr glm::vec4 kTitleShadow{0.08f, 0.18f, 0.45f, 0.85f};

// Scenery: shapes that neither take touches nor cover what is built after them.
void bootScenery(const UiNode& canvas) {
    auto shape = [&](const char* name, glm::vec2 size, glm::vec4 colour, sb::UiPlace place, float radius) {
        canvas.box(name, size, colour, place, radius).get<sb::UiSprite>()->raycastTarget = false;
    };
    shape("Sun", {300, 300}, kSun, {UiAnchor::TopLeft, {-70, -70}}, 150);
    shape("Cloud", {260, 90}, kCloud, {UiAnchor::TopRight, {200, 150}}, 45);
    shape("SmallCloud", {170, 64}, kCloud, {UiAnchor::TopRight, {90, 230}}, 32);
    // Round hills: circles mostly below the bottom edge.
    shape("FarHill", {1100, 1100}, kFarHill, {UiAnchor::Bottom, {-420, -900}}, 550);
    shape("Hill", {1500, 1500}, kHill, {UiAnchor::Bottom, {360, -1340}}, 750);
}

}  // namespace

void buildBootScene(sb::World& w, const GameContext& context) {
    sb::UiKit kit(w);
    const sb::UiTheme& theme = kit.theme();
    UiNode canvas = kit.canvas("Canvas");
    canvas.backdrop("Background");
    bootScenery(canvas);
    // The title in sun yellow over a navy shadow, so it stands out from the sky.
    canvas.label("TitleShadow", "SUNBUN", UiText::Title, {UiAnchor::Top, {7, 43}}, 900).colour(kTitleShadow);
    canvas.label("Title", "SUNBUN", UiText::Title, {UiAnchor::Top, {0, 36}}, 900).colour(kTitle);

    // 0: name entry.
    UiNode nameEntry = canvas.panel("NameEntryPanel", {760, 460}, {UiAnchor::Center, {0, -72}});
    nameEntry.label("Prompt", "WHAT IS YOUR NAME?", UiText::Heading, {UiAnchor::Top, {0, 36}});
    UiNode field = nameEntry.input("NameInput", "TAP HERE TO TYPE", {UiAnchor::Center, {0, 40}}, 20);
    nameEntry.label("Hint", "3 TO 20 LETTERS OR NUMBERS", UiText::Small, {UiAnchor::Center, {0, -26}});
    UiNode notice = nameEntry.label("AlreadyUsed", "THAT NAME IS TAKEN. TRY ANOTHER ONE!", UiText::Body,
                                    {UiAnchor::Center, {0, -74}});
    notice.colour(theme.danger);
    UiNode confirm = nameEntry.button("ConfirmButton", "OK", {UiAnchor::Bottom, {0, 30}}, UiTone::Positive);

    // 1: loading, with the bar and its status label.
    UiNode loading = canvas.panel("LoadingPanel", {760, 240}, {UiAnchor::Center, {0, -60}});
    UiNode status = loading.label("Status", "LOADING DATA...", UiText::Heading, {UiAnchor::Top, {0, 44}});
    UiNode bar = loading.bar("LoadingBar", {UiAnchor::Bottom, {0, 56}}, UiTone::Primary).resize({640, 40});
    bar.object()->addComponent<LoadingBar>()->labelInfo = status.get<sb::UiLabel>();

    // 2: the error pop-up over a shade that dims (and blocks) the screen behind it.
    // Its first label takes the message; labels do not wrap, so the card is as wide
    // as the longest message.
    UiNode error = canvas.panel("ErrorPopup", {1220, 330}, {}, 2);
    error.label("Message", "ERROR", UiText::Body, {UiAnchor::Center, {0, 10}}, 1180).textSize(28);
    error.label("Oops", "OH NO!", UiText::Heading, {UiAnchor::Top, {0, 30}}).colour(theme.danger);
    UiNode quit = error.button("QuitButton", "QUIT", {UiAnchor::Bottom, {0, 30}}, UiTone::Danger);
    // Shown by the start-up controller only when trying again can help.
    UiNode tryAgain = error.button("TryAgainButton", "TRY AGAIN", {UiAnchor::Bottom, {-360, 30}}, UiTone::Positive);
    error.box("Shade", {8000, 8000}, kErrorShade).get<sb::UiSprite>()->depth = -1;

    // The exit control, pinned to the top right corner of any window.
    UiNode exit = canvas.button("ExitButton", "EXIT", {UiAnchor::TopRight, {24, 24}}, UiTone::Danger)
                      .resize({150, 72});

    // The hub: it moves itself to the kept objects when it wakes and survives this
    // scene and every later one.
    auto* hub = w.createObject("_Assetbundle")->addComponent<_Assetbundle>();
    hub->apiSettings = context.api;
    hub->timeServiceUrl = context.timeServiceUrl;
    hub->dataFolder = context.dataFolder;
    hub->SelectedLanguage = static_cast<LanguageList>(context.language);
    hub->saveDefault = context.saveDefault.empty() ? toJson(PlayerData(0)) : context.saveDefault;

    // The sound manager: the music and the button sound of the whole game. Like the
    // hub it keeps itself across scene loads, and a second one (this scene built
    // again) removes itself. It starts the menu music.
    sb::GameObject* sound = w.createObject("SoundManager");
    auto* soundManager = sound->addComponent<SoundManager>();
    for (auto [name, source] : {std::pair{"Music", &soundManager->bgmSource}, std::pair{"Sfx", &soundManager->sfxSource}}) {
        auto* audio = w.createObject(name, sound)->addComponent<sb::AudioSource>();
        audio->setPlayOnAwake(false);
        *source = audio;
    }
    sb::audioResources(w).setRoot(context.dataFolder);
    soundManager->loadSounds();

    sb::GameObject& screen = *canvas.object();
    auto* startUp = screen.addComponent<StartUp>();
    startUp->panels = {nameEntry.object(), loading.object(), error.object()};
    startUp->alreadyUsed = notice.object();
    startUp->tryAgain = tryAgain.object();
    confirm.onClick(screen, "CheckUsernameButton", field.get<sb::UiTextInput>());
    exit.onClick(screen, "ExitGame");
    quit.onClick(screen, "ExitGame");
    tryAgain.onClick(screen, "TryAgain");
}

}  // namespace game
